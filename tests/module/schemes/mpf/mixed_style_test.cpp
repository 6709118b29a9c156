// The mixed-style partitions and their bad-block map.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/mpf/TableSchemeJobs.h"
#include "tests/support/BareScheme.h"

using namespace testing;

namespace {

constexpr uint32_t MIXED_STYLE = 156;
constexpr const char* CODE_OF_ALL_GOOD = "3F 27 56 F5 29 D8 61 D9 9D 14";

// Replaces the settings of the row instead of adding to them, so that none of its partitions is
// left over.
SchemeRow RowWith(const std::vector<MixedPartition>& partitions, const Settings& more = {})
{
    SchemeRow row = RowOf(MIXED_STYLE);
    row.settings = MixedStyleSettings(partitions) | more;
    return row;
}

TEST(MixedStyle, EachPartitionTreatsBadBlocksInItsOwnStyle)
{
    const SchemeJob job(RowOf(MIXED_STYLE).WithBadBlocks({{}, {1, 2, 4093, 4095}}));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:0 1:1 2:2 3:3 4094:* 4095:*");
    // Image block 1 is dropped with its bad block, while 2 and 3 skip ahead to 3 and 4. The map
    // and its mirror are sought downwards: with 4095 and 4093 bad they get 4094 and 4092.
    EXPECT_EQ(job.Placement(1), "0:0 3:2 4:3 4092:* 4094:*");
    EXPECT_EQ(job.At(1, 4094).Text(514, 4), "Bbt0");
    EXPECT_EQ(job.At(1, 4092).Text(514, 4), "1tbB");
}

TEST(MixedStyle, TheMapHasASectorForEvery2048BlocksAndKeepsTheImagesSpareBytes)
{
    SchemeRow row = RowOf(MIXED_STYLE).WithBadBlocks({{}, {5, 2049}, {2048}});
    row.filled = {{0, 3}, {4095, 4095}};
    const SchemeJob job(row, PROGRAM_AND_VERIFY);
    const StoredPage image(job.image->Page(4095, 0));

    const StoredPage page = job.At(1, 4095);
    // The 512 data bytes of a sector have two bits for each of 2048 blocks, and with the spare
    // bytes a sector takes 528. Block 5 clears two bits of byte 1. Block 2049 is the second one of
    // the next sector, so its F3 is at byte 528.
    EXPECT_EQ(page.Hex(0, 3), "FF F3 FF");
    EXPECT_EQ(page.Hex(528, 2), "F3 FF");
    EXPECT_EQ(page.Hex(512, 2), image.Hex(512, 2));
    EXPECT_EQ(page.Hex(528 + 512, 6), "01 " + image.Hex(528 + 513, 5));
    EXPECT_EQ(page.Hex(2 * 528 + 518, 10), CODE_OF_ALL_GOOD);
    EXPECT_EQ(page.Hex(3 * 528 + 518, 10), CODE_OF_ALL_GOOD);
    EXPECT_EQ(job.At(2, 4095).Hex(518, 10), CODE_OF_ALL_GOOD);
    EXPECT_EQ(job.At(2, 4095).Hex(528 + 518, 10), "DB E7 BD 62 62 64 6D AA 1B 80");
    EXPECT_EQ(job.At(1, 4095, 1).Bytes(), job.image->Page(4095, 1));
}

TEST(MixedStyle, TheMapBlockAndBlockZeroTakeEachOthersTurnInProgrammingOnly)
{
    BareScheme bare(TestDevice::FullSize());
    bare.firmware.settings = MixedStyleSettings({{0, 9, 5, 1}, {490, 500, 2, 2}});
    bare.Build(MIXED_STYLE);
    bare.Scan({{{500}, {}, {}, {}}});

    // The same object gives both answers, going by `current_op`. In programming, image block 0
    // leads to the map's block, which is 499 where 500 is bad, and 500 leads to block 0. Verify
    // needs the real places.
    bare.firmware.current_op = CURRENT_OP_PROGRAM;
    EXPECT_EQ(bare.Translate(0), (SocketBlocks{499, 500, 500, 500}));
    EXPECT_EQ(bare.Translate(500), (SocketBlocks{0, 0, 0, 0}));
    bare.firmware.current_op = CURRENT_OP_VERIFY;
    EXPECT_EQ(bare.Translate(0), (SocketBlocks{0, 0, 0, 0}));
    EXPECT_THAT(ErrorOf([&] { bare.Translate(5); }), IsError(40));
}

TEST(MixedStyle, TheMapIsWrittenWhenBlockZeroIsNotProgrammed)
{
    // Neither row programs block 0: the first has no partition there, and the second does not
    // select it. The map therefore cannot depend on the exchange with block 0.
    for (const SchemeRow& row : {RowWith({{2, 5, 2, 1}, {10, 11, 1, 3}}),
                                 RowWith({{0, 5, 4, 1}, {10, 11, 1, 3}}).Selecting({{2, 3}})}) {
        const SchemeJob job(row, PROGRAM_AND_VERIFY);
        EXPECT_EQ(job.Passed(), ALL_SOCKETS);
        EXPECT_EQ(job.Placement(0), "2:2 3:3 10:*");
    }
}

TEST(MixedStyle, AnAttributeGivesStyleBudgetAndPadding)
{
    BareScheme bare(TestDevice::FullSize());
    // The attribute 0x000A0081 has the budget in its upper half, 0x000A or 10 blocks. The lower
    // half gives style 1 without padding, as the log line confirms.
    bare.firmware.settings =
        MixedStyleSettings({{0, 99, 50, 0xFFFFFFFF}, {100, 109, 5, 1}, {110, 119, 2, 2}}) |
        Settings{{"QMP Partition 1 Attribute", 0x000A0081},
                 {"QMP Partition 4 Start", 200},
                 {"QMP Partition 4 Length", 1}};
    bare.Build(MIXED_STYLE);
    EXPECT_THAT(bare.firmware.event_log,
                Contains("Partition#0: start = 0x0, end = 0x63, length = 0x32, (datafile start = "
                         "#0) NO PADDING style = 0x1, maxBB = #10 [IN BLOCK]\n"));
    // Without padding, the image of the second partition starts at 50 instead of 100. That one is
    // padded to its 10 blocks, so the third has 60 to 69, and its map is the top two.
    EXPECT_EQ(bare.Selected(), "0-54 68-69");

    EXPECT_FALSE(bare.Scan({{BlockRun(1, 10), {100, 119}, BlockRun(1, 11), {}}}));
    EXPECT_EQ(bare.Translate(50), (SocketBlocks{100, 101, 100, 100}));
    EXPECT_EQ(bare.Translate(69), (SocketBlocks{119, 118, 119, 119}));
    EXPECT_EQ(bare.FailedSockets(), 0b0100);
    EXPECT_THAT(
        bare.firmware.event_log,
        Contains(
            "There are too many bad blocks(11) in partition#0 on DUT2, only #10 BB allowed\n"));
    EXPECT_EQ(bare.firmware.failures.at(0).op, AlgorithmTypes::BBSCAN);
}

TEST(MixedStyle, AMapWithoutPaddingMayHideOnlyBlankBlocksOfTheNextPartition)
{
    // Both image blocks 4 and 5 are the map's top, and the first two of the next partition.
    const Settings unpadded_map = {{"QMP Partition 2 Attribute", 0xFFFF0082}};
    // The first partition has image blocks 0 and 1, and the second, which is not padded, has 2 and
    // 3. The third starts at 4, so image block 6 is its third and goes to device block 8.
    SchemeRow row = RowWith({{0, 1, 1, 1}, {2, 5, 2, 0xFFFFFFFF}, {6, 9, 3, 1}}, unpadded_map);
    row.blocks = {{0, 6}};
    EXPECT_THAT(InitializeError(row), IsError(553, "Partition overlap."));

    // Image blocks 4 and 5 are blank now, so the map hides no data and the job is accepted.
    row.filled = {{0, 0}, {6, 6}};
    const SchemeJob job(row, PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:0 4:* 5:* 8:6");
}

TEST(MixedStyle, ABudgetAboveTheReserveDoesNotLetDataOverwriteTheNextPartition)
{
    // The data fills the first partition, which has no block to spare. One bad block is within the
    // budget, but it would push image block 1 into block 2, where the next partition starts.
    const SchemeRow row = RowWith({{0, 1, 2, 1}, {2, 5, 2, 1}}, {{"QMP Partition 1 maxBB", 1}});
    const SchemeJob job(row.WithBadBlocks({{}, {1}}), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), 0b1101);
    EXPECT_EQ(job.firmware.failures.at(0).op, AlgorithmTypes::BBSCAN);
}

TEST(MixedStyle, RefusesPartitionsThatCannotBe)
{
    // The end is inclusive: 4096 is one past the last block, and 0 to 3 are four blocks, too few
    // for a length of 5.
    const std::pair<MixedPartition, const char*> cases[] = {
        {{0, 4096, 1, 1}, "Partition End Address exceeds device size."},
        {{5, 4, 1, 0}, "Partition Start address exceeds end address."},
        {{0, 3, 5, 1}, "Partition length exceeds partition size."},
    };
    for (const auto& [partition, message] : cases)
        EXPECT_THAT(InitializeError(RowWith({partition})), IsError(553, message));
}

TEST(MixedStyle, ReadsAllSectorsBackFromAnyIntactCopy)
{
    for (const uint32_t bus_width : {8u, 16u}) {
        SCOPED_TRACE(bus_width);
        SchemeRow row = RowOf(MIXED_STYLE).With(READ_BACK).WithBadBlocks({{}, {5, 2049, 4000}});
        row.device.bus_width = bus_width;
        SchemeSite site(row.Selecting({{0, 0}}));
        site.RunJob(PROGRAM_AND_VERIFY);
        const StoredPage page = site.At(0, 4095);
        EXPECT_EQ((bus_width == 16 ? page.Swapped() : page).Text(514, 4), "Bbt0");

        CopyTablesOntoFlawlessParts(site, 4094, 4095, 1);
        // Byte 600 is in the second sector of the mirror. The table in 4095 is still intact and
        // gives the bad blocks of both sectors.
        site.Part(1).Faults().flipped_bits = {{4094, 0, 600, 0}};
        site.RunJob(POWER_UP_ONLY);
        EXPECT_THAT(site.BadBlocksListed(1), ElementsAre(5, 2049, 4000));

        // Adds to the first fault, so both copies are damaged now. Not even block 5 is listed,
        // although the damage is outside the sector that names it.
        site.Part(1).Faults().flipped_bits.push_back({4095, 0, 600, 0});
        site.RunJob(POWER_UP_ONLY);
        EXPECT_THAT(site.BadBlocksListed(1), IsEmpty());
        EXPECT_THAT(site.EventLog(), HasSubstr("Use BBMARK_DEFAULT"));
    }
}

TEST(MixedStyle, AMapOfSeveralPagesCountsOnlyWhenEveryPageWasRead)
{
    SchemeRow row = RowWith({{0, 1, 1, 1}, {10, 11, 1, 3}},
                            READ_BACK | Settings{{"Check BB Marker In DataFile", 0}});
    // The map of 4096 blocks takes 1024 bytes, which is two pages of 512. Block 3000 is in byte
    // 750, on the second page.
    row.device = {.blocks = 4096, .pages_per_block = 32, .main_bytes = 512, .spare_bytes = 16};
    SchemeSite site(row.WithBadBlocks({{5, 3000}}));
    site.RunJob(PROGRAM_AND_VERIFY);
    CopyTablesOntoFlawlessParts(site, 10, 10, 2);
    site.RunJob(POWER_UP_ONLY);
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(5, 3000));

    // The damage is on page 0, but block 3000 from the intact page 1 must be given up as well.
    site.Part(0).Faults().flipped_bits = {{10, 0, 100, 0}};
    site.RunJob(POWER_UP_ONLY);
    EXPECT_THAT(site.BadBlocksListed(0), Not(Contains(3000)));
}

} // namespace
