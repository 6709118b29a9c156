// The two schemes with one-to-one groups of boot partitions, and the second one's versioned table.
#include "tests/module/schemes/mpf/TableSchemeJobs.h"
#include "tests/support/BareScheme.h"

using namespace testing;

namespace {

constexpr uint32_t MBBS = 243;
constexpr uint32_t MBBS_BCH4 = 249;
// Four chunks of 520 bytes end at 2080, and 24 blank bytes follow. The version comes right after
// the four bytes of the pattern.
constexpr uint32_t PATTERN = 2104;
constexpr uint32_t VERSION = 2108;

TEST(Mbbs, DropsBadBlocksThenBadPairsThenSkips)
{
    const SchemeJob job(RowOf(MBBS).WithBadBlocks({{}, {1, 3, 6}, {3, 4}}));
    EXPECT_EQ(job.Passed(), 0b1011);
    EXPECT_EQ(job.Placement(0), "0:0 1:1 2:2 3:3 4:4 5:5 6:6");
    // Image block 1 is dropped because its own block is bad. 2 is dropped although its block is
    // good, since it is paired with the bad 3. 6 skips to 7.
    EXPECT_EQ(job.Placement(1), "0:0 4:4 5:5 7:6");
    EXPECT_THAT(job.firmware.event_log, Contains("Not enough blocks in partition 1 on SKT 2 \n"));
}

TEST(Mbbs, SkippingTakesOverWhereThePairsEndBeforeTheSingles)
{
    BareScheme bare;
    // Block 3 is dropped while its neighbour 2 stays, so partition 1 is not treated in pairs here.
    // Partition 2 skips: block 4 is bad, and its data goes to 5.
    bare.firmware.settings = MbbsSettings({{0, 2, 2}, {2, 2, 2}, {4, 2, 4}, {8, 0, 0}}) |
                             Settings{{"ALG_MBBS: BBS 0 partition", 2}};
    bare.Build(MBBS);
    bare.Scan({{{3, 4}, {}, {}, {}}});
    EXPECT_EQ(bare.Selected(), "0-5");
    EXPECT_EQ(bare.Translate(2)[0], 2u);
    EXPECT_EQ(bare.Translate(3)[0], NO_BLOCK);
    EXPECT_EQ(bare.Translate(4)[0], 5u);
}

TEST(Mbbs, TheLastPairIsCutAtTheDevicesEnd)
{
    BareScheme bare({.blocks = 32});
    // Pairs count from the start of the partition: 29 with 30, then 31 alone, since 32 is past the
    // end. The bad 30 takes 29 with it but not 31.
    bare.firmware.settings = MbbsSettings({{0, 2, 2}, {29, 3, 3}});
    bare.Build(MBBS);
    bare.Scan({{{30}, {}, {}, {}}});
    EXPECT_EQ(bare.Translate(29), (SocketBlocks{NO_BLOCK, 29, 29, 29}));
    EXPECT_EQ(bare.Translate(31), (SocketBlocks{31, 31, 31, 31}));
}

TEST(Mbbs, RefusesSettingsThatCannotGiveASoundJob)
{
    constexpr const char* PAST_DEVICE = "Partition End Address exceeds device size.";
    constexpr const char* BAD_GROUP = "U-Boot Size must be multiple of Blocks Group.";
    constexpr const char* BAD_AREA = "BB-Table location or reserved block number error.";
    // With 0xFFFFFFFF as a start or size, a 32-bit sum of the two can wrap round to a small
    // number. Such settings have to be refused all the same.
    const std::tuple<uint32_t, Settings, const char*> cases[] = {
        {MBBS, {{"ALG_MBBS: Partition 0 Length", 3}}, "Partition size too small for data."},
        {MBBS, {{"ALG_MBBS: Partition 1 Start", 1}}, "Partition overlap."},
        {MBBS, {{"ALG_MBBS: Partition 1 Start", 0xFFFFFFFF}}, "Partition overlap."},
        {MBBS, {{"ALG_MBBS: Partition 2 Size", 0xFFFFFFFF}}, PAST_DEVICE},
        {MBBS, MbbsSettings({{0, 0, 0}}), PAST_DEVICE},
        {MBBS, {{"ALG_MBBS: BBS 1 partition", 3}}, PAST_DEVICE},
        {MBBS_BCH4, {{"ALG_MBBS: BBS 0 partition", 0xFFFFFFFF}}, PAST_DEVICE},
        {MBBS_BCH4, {{"MBBS BCH4: Blocks Group for U-Boot", 0}}, BAD_GROUP},
        {MBBS_BCH4, {{"MBBS BCH4: Blocks Group for U-Boot", 2}}, BAD_GROUP},
        {MBBS_BCH4, {{"BB-Table location", 4096}}, BAD_AREA},
        {MBBS_BCH4, {{"BB-Table location", 2}}, BAD_AREA},
        {MBBS_BCH4, {{"BB-Table reserved block number", 1}}, BAD_AREA},
    };
    for (const auto& [id, settings, message] : cases) {
        EXPECT_THAT(InitializeError(RowOf(id).With(settings)), IsError(553, message))
            << settings.begin()->first;
    }
    EXPECT_THAT(InitializeError(
                    RowOf(MBBS_BCH4).WithBadBlocks({}).On({.main_bytes = 512, .spare_bytes = 16})),
                IsError(553, "This BBM only support large page device."));
    EXPECT_THAT(InitializeError(RowOf(MBBS).On({.main_bytes = 8192, .spare_bytes = 256})),
                IsError(553, "Page Size is not supported"));
}

TEST(MbbsBch4, WritesTheTableAndItsMirrorIntoTheHighestGoodBlocks)
{
    constexpr const char* CODE_OF_ALL_GOOD = "E6 AB A8 AE 6F 98 90 00";
    const SchemeJob job(RowOf(MBBS_BCH4));
    EXPECT_EQ(job.Placement(0), "0:0 1:1 2:2 3:3 4094:* 4095:*");
    EXPECT_EQ(job.Placement(2), "0:0 2:2 4:3 4093:* 4094:*");
    EXPECT_EQ(job.Placement(3), "0:0 1:1 3:3 4094:*");

    const StoredPage table = job.At(1, 4095);
    // The map has two bits for each block, both set for a good one. Byte 1 is for blocks 4 to 7,
    // and F3 clears the bits of block 5. 4096 blocks take 1024 bytes, so the last two chunks stay
    // FF.
    EXPECT_EQ(table.Hex(0, 3), "FF F3 FF");
    EXPECT_EQ(table.Hex(512, 8), "30 5F 1D 90 C4 57 40 00");
    for (const uint32_t chunk : {1, 2, 3})
        EXPECT_EQ(table.Hex(520 * chunk + 512, 8), CODE_OF_ALL_GOOD);
    EXPECT_TRUE(table.IsAll(0xFF, 2080, 24));
    EXPECT_EQ(table.Hex(PATTERN, 8), "42 62 74 30 FF FF FF FF");
    EXPECT_EQ(job.At(1, 4094).Text(PATTERN, 4), "1tbB");
    // Each chunk has 8 code bytes after its 512, so 520 + 511 is byte 1023 of the map, for blocks
    // 4092 to 4095. 3F marks 4095 as bad.
    EXPECT_EQ(job.At(2, 4094).Byte(520 + 511), 0x3Fu);
    // This part has only one table block, which gets the pattern of the table and not that of the
    // mirror.
    EXPECT_EQ(job.At(3, 4094).Text(PATTERN, 4), "Bbt0");
    EXPECT_FALSE(job.Part(0).Programmed(4095, 1));
}

TEST(MbbsBch4, FailsThePartsThatCannotTakeTheJob)
{
    // In the last case the tables are to go into blocks 5 and 4, but image block 3 has to leave
    // its bad block for 4 as well. The message names the table by its image block, 4094.
    const std::tuple<Settings, BlockList, const char*> cases[] = {
        {MbbsSettings({{0, 6, 6}, {6, 1, 3}}),
         {3, 4, 5},
         "Not enough blocks in partition 0 on SKT 3 \n"},
        {{}, BlockRun(4092, 4), "Not enough blocks to store BBTable on SKT 3 \n"},
        {{{"Good Block 0 number", 9999}, {"Good Block 1 number", 50}},
         {50},
         "Dut 1 found bad block at 50"},
        {{{"BB-Table location", 5}, {"BB-Table reserved block number", 2}},
         {3},
         "Image block 4094 would overwrite the data in block 4 on Skt3"},
    };
    for (const auto& [settings, bad_blocks, line] : cases) {
        const SchemeJob job(RowOf(MBBS_BCH4).With(settings).WithBadBlocks({{}, bad_blocks}),
                            PROGRAM_AND_VERIFY);
        EXPECT_EQ(job.Passed(), 0b1101) << line;
        EXPECT_THAT(job.firmware.event_log, Contains(line));
    }
}

TEST(MbbsBch4, KeepsTheBitmapOnlyWhenEveryPartHasATable)
{
    const site::Operations rewrite = {Operation::Erase, Operation::Program, Operation::Verify};
    SchemeSite site(
        RowOf(MBBS_BCH4).With(READ_BACK).Selecting({{4094, 4095}}).WithBadBlocks({{5, 3000}}));
    site.RunJob(rewrite);
    // Takes only the mirror along, so the next job has to learn of the bad blocks from there.
    CopyTablesOntoFlawlessParts(site, 4094, 4094);
    site.RunJob(rewrite);
    EXPECT_EQ(site.Passed(), ALL_SOCKETS);
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(5, 3000));
    EXPECT_EQ(site.At(0, 4095).Byte(1), 0xF3u);
    // The version goes up by one with each rewrite and wraps within its byte: from FF in the first
    // table to 00, then to 01 below.
    EXPECT_EQ(site.At(0, 4095).Byte(VERSION), 0x00u);

    // One part without a table is enough to drop the bitmap of the others. The versions still go
    // on by socket: 01 for the old part, FF for the new one.
    site.Insert(1, site.device.Part());
    site.RunJob(rewrite);
    EXPECT_THAT(site.BadBlocksListed(0), IsEmpty());
    EXPECT_TRUE(site.At(0, 4095).IsAll(0xFF, 0, 512));
    EXPECT_EQ(site.At(0, 4095).Byte(VERSION), 0x01u);
    EXPECT_EQ(site.At(1, 4095).Byte(VERSION), 0xFFu);
}

TEST(MbbsBch4, TheJobMayNameTheVersionAndAWideBusGetsThePageSwapped)
{
    const SchemeRow row = RowOf(MBBS_BCH4).With({{"MBBS BCH4: BB-Table Init Version", 3}});
    const SchemeJob job(row.On({.bus_width = 16}).WithBadBlocks({}).Selecting({{0, 0}}),
                        PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.At(0, 31).Swapped().Hex(PATTERN, 6), "42 62 74 30 03 FF");
}

} // namespace
