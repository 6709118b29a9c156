// The partition schemes that write the i.MX controller's bad-block table, and the DaVinci scheme,
// whose layout one of them shares.
#include "tests/module/schemes/mpf/TableSchemeJobs.h"
#include "tests/support/BareScheme.h"
#include "tests/support/Partitions.h"
#include "tests/support/ReferenceCodes.h"

using namespace testing;

namespace {

// Ids that RowOf and Build take to choose the scheme. Sockets are indexed from 0 and a result mask
// holds socket n in bit n, so 0b1101 means socket 1 failed. The DUT and Skt numbers in logged
// lines run the other way, 4 minus the index, so that socket is DUT3 there.
constexpr uint32_t UBOOT = 184;
constexpr uint32_t MECC = 234;
constexpr uint32_t DAVINCI = 284;

TEST(NfcTable, BothSchemesWriteEachPartItsOwnTableAndMirror)
{
    for (const uint32_t id : {UBOOT, MECC}) {
        SCOPED_TRACE(id);
        const SchemeJob job(RowOf(id).WithBadBlocks({{}, {5, 702, 2048}}), PROGRAM_AND_VERIFY);
        // The page is written as four sectors of 512 data and 16 spare bytes, so the first spare
        // area starts at byte 512, not 2048. It opens with the text Bbt0 in the main table and
        // 1tbB in the mirror.
        EXPECT_EQ(job.At(0, 4095).Hex(512, 16), "42 62 74 30 01 FF FF C8 7C A1 AC F5 D9 62 B7 EB");
        EXPECT_EQ(job.At(0, 4094).Hex(512, 16), "31 74 62 42 01 FF FF C8 2B 8B C6 30 9A EB 9B 35");
        EXPECT_TRUE(job.At(0, 4095).IsAll(0xFF, 528, 3 * 528));

        const StoredPage table = job.At(1, 4094);
        // Four blocks share a byte, two bits each from the low end, and a bad block has both bits
        // cleared. Block 5 is the second in byte 1, giving 0xF3, and block 702 the third in byte
        // 175, giving 0xCF. Block 2048 falls in table byte 512, which opens the second sector at
        // page byte 528.
        EXPECT_EQ(table.Byte(1), 0xF3u);
        EXPECT_EQ(table.Byte(175), 0xCFu);
        EXPECT_EQ(table.Byte(528), 0xFCu);
        for (uint32_t sector = 0; sector < 4; ++sector)
            EXPECT_TRUE(reference::IsNfcSectorIntact(table.Bytes(528 * sector, 528)));
    }
}

TEST(MpfUboot, TheTablesReplaceTheImagesLastBlocksAndNoDataIsSkippedOntoThem)
{
    SchemeRow row = RowOf(UBOOT).With(PartitionSettings({{4090, 4095, 4}}));
    const SchemeJob job(row.Selecting({{4090, 4095}}).WithBadBlocks({{}, {4091}, {4094, 4095}}));
    // The four data blocks just fill 4090 to 4093. On socket 1 the bad block 4091 would push the
    // last of them onto 4094, a table's block, so the socket fails. Socket 2 fails because both
    // table blocks are bad.
    EXPECT_EQ(job.Passed(), 0b1001);
    // A pair reads device block, then image block; a star stands for content that is not the
    // image's.
    EXPECT_EQ(job.Placement(0), "4090:4090 4091:4091 4092:4092 4093:4093 4094:* 4095:*");
    EXPECT_TRUE(job.At(0, 4095, 1).IsErased());
    EXPECT_THAT(job.firmware.event_log,
                Contains(StartsWith("Device failed due to bad block in table area")).Times(1));
    EXPECT_THAT(job.EventLog(), HasSubstr("table area: skt:2 blkNum:4094"));
    EXPECT_EQ(job.firmware.failures.at(0).op, AlgorithmTypes::BBSCAN);
}

TEST(MpfUboot, ItsOwnScanWantsAMarkInAllThreePlaces)
{
    SchemeSite site(RowOf(UBOOT).With(READ_BACK).On({}).WithBadBlocks({}));
    PageBytes page(2112, 0xFF);
    // Block 7 gets zeros at bytes 512 and 2048 only and must stay good. Clearing byte 517 as well
    // completes the mark for block 9.
    page[2048] = page[512] = 0;
    site.Part(3).LoadPage(7, 0, page);
    page[517] = 0;
    site.Part(3).LoadPage(9, 0, page);
    site.RunJob(POWER_UP_ONLY);
    EXPECT_THAT(site.BadBlocksListed(3), ElementsAre(9));
    EXPECT_THAT(site.BadBlocksListed(0), IsEmpty());
}

TEST(NfcTable, RefusesWhatTheTableCannotServe)
{
    const TestDevice small_pages = {.blocks = 4096, .main_bytes = 512, .spare_bytes = 16};
    const std::pair<SchemeRow, const char*> cases[] = {
        {RowOf(UBOOT).On({.blocks = 4096, .spare_bytes = 32}), "Page Size is not supported"},
        {RowOf(UBOOT).On({.blocks = 4096, .bus_width = 16}), "Page Size is not supported"},
        {RowOf(MECC).On(small_pages), "Page Size is not supported"},
        {RowOf(MECC).On({.blocks = 4100}), "The device has too many blocks for the BB-table."},
        {RowOf(MECC).With({{"BBT Enabled", 2}}), "\"BBT Enabled\" must be 0 or 1."},
        {RowOf(MECC).With(PartitionSettings({})), "There is no partition for the BB-table."},
    };
    for (const auto& [row, message] : cases)
        EXPECT_THAT(InitializeError(row), IsError(553, message));
    // At two bits a block, a 2048-byte page describes 8192 blocks, so 8193 is the first size that
    // needs a second page. The text arrives in the error's file field.
    EXPECT_THAT(InitializeError(RowOf(UBOOT).On({.blocks = 8193})).value().file,
                StrEq("Bad block manager does not support creating tables larger than 1 page."));
}

TEST(MpfMecc, TheTablesGoToThePartitionsHighestTwoGoodBlocks)
{
    const SchemeJob job(RowOf(MECC));
    EXPECT_EQ(job.Placement(1), "0:0 2:1 4094:4094 4095:4095");
    EXPECT_EQ(job.Placement(2), "0:0 1:1 4093:4094 4094:4095");
    EXPECT_EQ(job.Placement(3), "0:0 1:1 4092:4094 4095:4095");
    EXPECT_EQ(job.At(2, 4094).Text(512, 4), "Bbt0");
    EXPECT_EQ(job.At(3, 4092).Text(512, 4), "1tbB");
    EXPECT_THAT(job.firmware.event_log, Contains("Mapped socket: 2  BB/PP-table blocks to: 4094 "));
}

TEST(MpfMecc, APartFailsWithoutRoomForBothTablesOrWithDataInTheirWay)
{
    SchemeRow row = RowOf(MECC).Selecting({{4093, 4095}}).WithBadBlocks({{}, {4095}});
    {
        const SchemeJob job(row.With(PartitionSettings({{4094, 4095, 1}})), POWER_UP_ONLY);
        EXPECT_EQ(job.Passed(), 0b1101);
        EXPECT_THAT(job.firmware.event_log,
                    Contains("Too many bad (1) blocks in partition 0 on DUT3"));
        EXPECT_EQ(job.firmware.failures.at(0).data, 0x4444);
    }
    // Socket 1 would have to put its tables in 4094 and 4093, and 4093 already takes image data.
    // The other sockets use 4095 and 4094, whose image blocks the tables replace.
    const SchemeJob job(row.With(PartitionSettings({{4092, 4095, 3}})), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), 0b1101);
    EXPECT_THAT(job.EventLog(), HasSubstr("would overwrite the data in block 4093 on Skt3"));
}

TEST(MpfMecc, WritesNoTableOverTheDataOfAPartitionThatEndsEarlier)
{
    const SchemeJob job(
        RowOf(MECC).With(PartitionSettings({{0, 3, 2}})).Selecting({{0, 3}}).WithBadBlocks({}));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "2:2 3:3");
    EXPECT_THAT(job.EventLog(), HasSubstr("the main BB-table is not written"));
}

TEST(MpfMecc, ReadsTheMainTableBackAndFailsFreshPartsAmongProgrammedOnes)
{
    SchemeSite site(RowOf(MECC).With(READ_BACK).WithBadBlocks({{10, 3000}}));
    site.RunJob(PROGRAM_AND_VERIFY);
    // The copy names only block 4095, where the main table lies, and its targets have no marks of
    // their own. What they list at the next power-up can therefore come only from that table.
    CopyTablesOntoFlawlessParts(site, 4095, 4095);
    site.Insert(2, site.device.Part());
    site.RunJob(POWER_UP_ONLY);
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(10, 3000));
    EXPECT_EQ(site.Passed(), 0b1011);
    EXPECT_THAT(site.firmware.event_log, Contains("Fresh and Reprogram devices are mixed 3"));
}

TEST(MpfMecc, OnAWideBusTheCodeCoversTheSwappedBytes)
{
    BareScheme bare({.bus_width = 16});
    bare.firmware.settings = PartitionSettings({{28, 31, 2}});
    bare.Build(MECC);
    bare.Scan({{{5}, {}, {}, {}}});
    const StoredPage table(bare.PagesFor(31, 0)[0]);
    // Bytes are swapped within each 16-bit word: table byte 1, 0xF3 for bad block 5, comes out at
    // offset 0. The sector check below is run on this swapped order.
    EXPECT_EQ(table.Hex(0, 2), "F3 FF");
    EXPECT_EQ(table.Text(512, 4), "bB0t");
    EXPECT_TRUE(reference::IsNfcSectorIntact(table.Bytes(0, 528)));
}

TEST(DaVinci, DropsBadBootCopiesButLosesNoDataOfASkippingPartition)
{
    const SchemeJob job(RowOf(DAVINCI).WithBadBlocks({{}, {1, 3, 5}, {3, 4}, {5, 6, 7}}));
    EXPECT_EQ(job.Passed(), 0b0011);
    // Image blocks 1 and 3 are dropped because their own places are bad, and 2 and 4 do not move.
    // Image block 5 skips to 6 instead and pushes its successor to 7.
    EXPECT_EQ(job.Placement(1), "0:0 2:2 4:4 6:5 7:6");
    EXPECT_THAT(
        job.firmware.event_log,
        IsSupersetOf({"Not enough good blocks in partition 1 on DUT2 \n",
                      "Not enough blocks in partition 2 on DUT1 \n", "  3 2    5    8    2    1",
                      "SKT:3, Blocks mapped 5 --> 6", "Device bad block igored DUT 3 block#: 3"}));
}

TEST(DaVinci, ImageBlockOneMustHaveTheSignature)
{
    const std::tuple<PageBytes, uint32_t, bool> cases[] = {
        {{0x00, 0xED, 0xAC, 0xA1}, 50, true},
        {{0x00, 0xED, 0xAC, 0xA0}, 50, false},
        {{0x00, 0xED, 0x00, 0xA0}, 50, true},
        {{0x00, 0xED, 0xAC, 0xA0}, 1, true},
    };
    // The first two rows differ only in the fourth byte, and only the second is refused. The error
    // comes when the page is requested, so Build and Scan stay outside ErrorOf.
    for (const auto& [start, kernel_block, passes] : cases) {
        BareScheme bare;
        bare.firmware.settings = PartitionSettings({{0, 3, 2}}, {{"Kernel Block #", kernel_block}});
        bare.image->Put(1, 0, 0, start);
        bare.Build(DAVINCI);
        bare.Scan();
        EXPECT_THAT(ErrorOf([&] { bare.PagesFor(1, 0); }),
                    passes ? ErrorMatcher(Eq(std::nullopt))
                           : IsError(552, "Signature missing in image."));
    }
}

TEST(DaVinci, RefusesPartitionsThatCannotBe)
{
    const std::pair<Settings, const char*> cases[] = {
        {{{"QMP Partition 3 End", 4096}}, "Partition End Address exceeds device size."},
        {{{"QMP Partition 3 End", 0xFFFFFFFF}}, "Partition End Address exceeds device size."},
        {{{"QMP Partition 4 End", 100}}, "Partition Start address exceeds end address."},
        {{{"QMP Partition 3 Length", 5}}, "Partition length exceeds partition size."},
        {{{"QMP Partition 1 End", 3}}, "Partition overlap."},
    };
    for (const auto& [settings, message] : cases)
        EXPECT_THAT(InitializeError(RowOf(DAVINCI).With(settings)), IsError(553, message));
}

TEST(DaVinci, SmallPagesAreJudgedBySpareByteFiveAlone)
{
    BareScheme bare({.main_bytes = 512, .spare_bytes = 16});
    bare.firmware.settings = PartitionSettings({});
    const uint16_t* codes = bare.Build(DAVINCI).GetSpecialBBmark();
    EXPECT_THAT(std::vector(codes, codes + 7), ElementsAre(0, 0, 0, 0, 0, BBMARK_CHK_LOBYTE, 0));
}

} // namespace
