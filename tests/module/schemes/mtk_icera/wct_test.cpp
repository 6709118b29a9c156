// Schemes 178 and 185. FdmJobs.h describes the usual FDM 4.x and FDM 5.0 layouts.
#include "tests/module/schemes/mtk_icera/FdmJobs.h"

namespace {

using namespace fdm;
using namespace testing;
using mtk_image::Region;

const char* const EXCEEDS = "Partition Address exceeds device size.";
const char* const BAD_REGION = "Image Error: Invalid FS region.";

Settings Attribute(uint32_t partition, uint32_t bits)
{
    return {{"MTK Partition " + std::to_string(partition) + " Attribute", bits}};
}

SchemeRow Fdm5Row(uint32_t id = WCT)
{
    return WctLayout::Fdm5().Row(id);
}

// The ten blocks and the count.
BlockList ListOf(const StoredPage& page)
{
    BlockList words = Words(page, 8, 10, 16);
    words.push_back(page.Le32(160));
    return words;
}

TEST(Wct, LeavesAnFdm4PartThatTheBootLoaderCanFollow)
{
    const SchemeJob job(WctLayout().Row(WCT).WithBadBlocks({{}, {1, 6, 20}}));
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(1),
              "0:1 2:2 3:3 4:4 5:5 7:6 8:7 9:8 21:* 22:12 23:13 276:* 277:14 278:15");

    const auto from = [&](uint32_t block, uint32_t page) {
        return Expected(StoredPage(job.image->Page(block, page)));
    };
    EXPECT_TRUE(from(1, 0).BootRecords({2, 3, 0, 0, 0, 0}).ControlSpare().Is(job.At(1, 0)));
    Expected list = from(4, 3).Le32(8, {4}).Le32(24, {7}).Text(28, "ENFB").Le32(160, {2});
    for (uint32_t column = 40; column < 160; column += 16)
        list.Le32(column, {0});
    EXPECT_TRUE(list.ControlSpare().Is(job.At(1, 4, 3)));
    EXPECT_TRUE(from(6, 0).Le32(0, {8, 9, 10}).ControlSpare().Is(job.At(1, 7)));
    EXPECT_TRUE(from(0, 0)
                    .Le32(64, {13})
                    .Le32(320, {13})
                    .Le32(2052, {13})
                    .Codes({8, 24, 40, 56})
                    .Is(job.At(1, 21)));
}

TEST(Wct, SelectsNeitherHeadersNorGaps)
{
    EXPECT_EQ(Bench(WctLayout().Row(WCT).Selecting({{0, 99}})).Selected(), "1-8 12-17");
    EXPECT_EQ(Bench(WctLayout{.fs_start = UNUSED}.Row(WCT).Selecting({{0, 99}})).Selected(), "1-8");
    EXPECT_EQ(Bench(WctLayout{.partitions = {{1, 2}, {}, {6, 3}}}.Row(WCT)).Selected(),
              "1-2 6-8 12-17");
    EXPECT_EQ(Bench(Fdm5Row()).Selected(), "1-12 15-19 21-23");
    EXPECT_EQ(Bench(Fdm5Row().Selecting({{0, 0}})).Selected(), "1 3 5-6 8 11 15 21");
}

TEST(Wct, PlacesFdm4CodeByItsFeatureMode)
{
    const std::vector<Part> budgeted = {{1, 1}, {2, 1}, {3, 1, 0, 3}, {4, 1}, {5, 2, 0, 4}, {7, 1}};
    const struct {
        uint32_t id;
        WctLayout layout;
        BlockList placed;
    } cases[] = {
        {WCT, {.mode = 3, .partitions = budgeted}, {0, 2, 3, 4, 5, 7, 8}},
        {WCT, {.mode = 2, .partitions = budgeted}, {0, 2, 3, 7, 8, 9, 12}},
        {V306, {.mode = 1, .partitions = budgeted}, {0, 2, 3, 10, 11, 12, 15}},
        // Without a file system, mode 1 has no code partition here, and so no budget.
        {WCT, {.mode = 1, .partitions = budgeted, .positions = {}}, {0, 2, 3, 10, 11, 12, 13}},
        {WCT, {.mode = 2, .partitions = {{1, 7}}}, {0, 2, 3, 4, 5, 7, 8}},
        {V306, {.mode = 1, .partitions = {{1, 3}, {4, 4}}}, {0, 2, 3, 4, 5, 7, 8}},
    };
    for (const auto& [id, layout, placed] : cases) {
        const Bench bench(layout.Row(id), {{{1, 6}}});
        EXPECT_EQ(bench.Placed(0, 1, 7), placed) << id << " in mode " << layout.mode;
        EXPECT_EQ(bench.FailedSockets(), 0);
    }
}

TEST(Wct, WritesTheSuperBlockOfMode2)
{
    const WctLayout layout = {.mode = 2,
                              .partitions = {{1, 2}, {3, 1}, {4, 2, 0x01, 5}, {6, 2, 0x1B}}};
    const Bench bench(layout.Row(WCT).With({{"ECC Version", 2}}), {{{4}}});
    EXPECT_TRUE(Expected(bench.Source(3, 0))
                    .Text(0, "MTK_FOTA_SUPER_BLOCK_HEADER_V01")
                    .Is(bench.Page(0, 3, 0)));
    EXPECT_TRUE(Expected(bench.Source(3, 1))
                    .SpacePage({2, 3, 5, 7, 8, 9, 9}, {8, 9})
                    .Version2(4, false)
                    .Is(bench.Page(0, 3, 1)));
    EXPECT_THAT(ListOf(bench.Page(0, 3, 2)), ElementsAre(8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 2));
    EXPECT_TRUE(bench.IsUntouched(4, 0)) << "block tables start with partition 3";
    EXPECT_THAT(Words(bench.Page(0, 6, 0), 0, 2), ElementsAre(9, 0xFFFFFFFF));
    EXPECT_TRUE(Expected(bench.Source(0, 0))
                    .Le32(64, {12})
                    .Le32(320, {12})
                    .Version2(4, true)
                    .Is(bench.Page(0, 16, 0)));
}

TEST(Wct, FailsTheFdm4PartsThatCannotTakeTheImage)
{
    const WctLayout no_gap = {.fs_start = 9, .fs_physical_start = 8};
    const struct {
        WctLayout layout;
        BlockList bad_blocks;
        uint8_t failed;
        const char* line;
    } cases[] = {
        {{}, BlockRun(1, 10), 0, "Bad blocking scheme"},
        {{}, BlockRun(1, 11), 1, "FS Image start after 20, on DUT4, currently 21 \n"},
        {no_gap, {1}, 1, "would overwrite the data in block 8 on Skt4"},
        {{.positions = BlockList(487, 0)},
         {20, 531},
         15,
         "in FS area: 2, on DUT4, max allowed is 1 "},
        {{.mode = 0}, {}, 15, "No good block for image block 1 on Skt1"},
        {{.mode = 1, .partitions = {{1, 1}, {2, 1, 0x04}}},
         {},
         15,
         "FS Image start after 0, on DUT1"},
        {{.mode = 1, .partitions = {{1023, 1, 0x04}}}, {}, 15, "Format 3 does not use FMD4x \n"},
    };
    for (const auto& [layout, bad_blocks, failed, line] : cases) {
        const Bench bench(layout.Row(WCT), {{bad_blocks}});
        EXPECT_EQ(bench.FailedSockets(), failed) << line;
        EXPECT_THAT(bench.firmware.event_log, Contains(HasSubstr(line)));
    }
}

TEST(Wct, RefusesImpossibleSettings)
{
    const SchemeRow fdm4 = WctLayout().Row(WCT);
    const std::pair<SchemeRow, const char*> cases[] = {
        {fdm4.Without("Max Partitions"), "Image Error: Number of Partitions set to 0."},
        {fdm4.With({{"Max Partitions", 17}}), "Image Error: More than 16 Partitions."},
        {fdm4.With({{"MTK Partition 0 Start", UNUSED}}), EXCEEDS},
        {fdm4.With({{"MTK Partition 2 Start", 1022}}), EXCEEDS},
        {fdm4.With({{"FielSystem Start Block", 1019}}), EXCEEDS},
        {fdm4.With({{"FielSystem Start Physical Block", 513}}), EXCEEDS},
        {fdm4.Without("FileSystem Physical number of Blocks"), "More logical blocks"},
        {Fdm5Row().With({{"MTK Partition 0 Size", 0}}), "Partition 0 is empty"},
        {Fdm5Row().With({{"MTK Partition 6 Size", 0xFFFFFFFF}}), EXCEEDS},
        {Fdm5Row().With({{"MTK Partition 6 Size", 11}}), BAD_REGION},
        {Fdm5Row().With({{"Map Table Offset", 0xFFFFFFFF}}), "Map table is too short"},
        {Fdm5Row().With({{"MTK Partition 4 Max Blks", 0xFFFFFFFF}}), "Map table is too short"},
        {Fdm5Row().With({{"Ex-Header Addr", 4 * 2048 - 127}}), "Ex-Header lies outside"},
        {Fdm5Row().With(Attribute(4, 0x10)), "U-Image is not the last code image"},
        {Fdm5Row(V306).With(Attribute(4, 0x10)), "U-Image is not the last code image"},
        {Fdm5Row(V306).With(Attribute(4, 0x80)), "B-Image is not the last code image"},
    };
    for (const auto& [row, message] : cases)
        EXPECT_THAT(BenchError(row), IsError(553, HasSubstr(message)));
}

TEST(Wct, RefusesFdm5DataInImageBlocksThatNoPassReaches)
{
    // The file system is ten blocks, and the passes end with block 1024 - 40 - 1.
    const auto row_from = [](uint32_t start) {
        WctLayout layout = WctLayout::Fdm5();
        layout.fs_start = layout.partitions.back().start = start;
        return layout.Row(WCT);
    };
    EXPECT_EQ(BenchError(row_from(974)), std::nullopt);
    EXPECT_THAT(BenchError(row_from(975)), IsError(553, EXCEEDS));
    EXPECT_EQ(BenchError(row_from(975).Selecting({{0, 983}})), std::nullopt);
}

TEST(Wct, NeedsAPatternPageOnlyForAFileSystem)
{
    SchemeRow row = WctLayout().Row(WCT).Without("Map Table Offset");
    row.image = [](TestImage& image) { mtk_image::PutWords(image, SMALL, 0, {0}); };
    EXPECT_THAT(BenchError(row), IsError(553, HasSubstr("No pattern page")));
    EXPECT_EQ(BenchError(row.With({{"FielSystem Start Block", UNUSED}})), std::nullopt);
}

TEST(Wct, RefusesRegionsThatContradictThemselves)
{
    const std::pair<const char*, void (*)(Region&)> cases[] = {
        {"a span that wraps to 0", [](Region& r) { r.head_blocks = 0xFFFFFFFF - r.data_blocks; }},
        {"no group", [](Region& r) { r.groups = 0; }},
        {"more data than entries", [](Region& r) { r.table.resize(1); }},
        {"data in an unknown group", [](Region& r) { r.table[1] |= 1; }},
        {"data past the device", [](Region& r) { r.table[0] = 1024 << 8; }},
        {"reserve past the device", [](Region& r) { r.table[3] = 1024 << 8; }},
    };
    for (const auto& [what, spoil] : cases) {
        SchemeRow row = Fdm5Row();
        row.image = [image = row.image, spoil](TestImage& target) {
            image(target);
            Region region = WctLayout::Fdm5().regions[1];
            spoil(region);
            region.Put(target, SMALL, 20);
        };
        EXPECT_THAT(BenchError(row), IsError(553, BAD_REGION)) << what;
    }

    WctLayout padded = WctLayout::Fdm5();
    padded.regions[1].table.push_back(0xFFFFFFFF);
    EXPECT_EQ(Bench(padded.Row(WCT)).Translate(21)[0], 305u);
}

// The same image serves an 8-bit and, with the bytes of each word exchanged, a 16-bit device.
TEST(Wct, PlacesFdm5CodeThroughTheMapTableAndNamesItByIndex)
{
    for (const uint32_t bus_width : {8, 16}) {
        SCOPED_TRACE(bus_width);
        const SchemeRow row = WctLayout::Fdm5().Row(WCT, SmallWith(2048, bus_width));
        const Bench bench(row.With(Attribute(5, 0x12)), {{{1, 4, 115}}});
        const auto as_read = [&](StoredPage page) {
            return bus_width == 8 ? page : page.Swapped();
        };
        const auto from = [&](uint32_t block, uint32_t page) {
            return Expected(as_read(bench.Source(block, page)));
        };
        const auto page = [&](uint32_t block, uint32_t number) {
            return as_read(bench.Page(0, block, number));
        };
        EXPECT_THAT(bench.Placed(0, 1, 12),
                    ElementsAre(0, 2, 3, 5, 6, 112, 113, 114, 116, 117, 120, 121));

        EXPECT_TRUE(from(5, 1)
                        .SpacePage({2, 12, 13, 13, 14, 17, 19}, {20, 21})
                        .ControlSpare()
                        .Is(page(5, 1)));
        EXPECT_THAT(ListOf(page(5, 2)), ElementsAre(12, 12, 14, 0, 0, 0, 0, 0, 0, 0, 3));
        EXPECT_EQ(page(5, 2).Text(44, 4) + page(5, 2).Text(60, 4), "ENFBRESB");
        EXPECT_TRUE(bench.IsUntouched(8, 0));
        EXPECT_TRUE(from(8, 1).Le32(0, {16, 17, 20}).ControlSpare().Is(page(8, 1)));

        EXPECT_TRUE(
            from(1, 1).Le32(96, {3}).Le32(104, {5}).Le32(172, {5}).ControlSpare().Is(page(1, 1)));
        EXPECT_EQ(page(2, 1).Bytes(64, 128), page(1, 1).Bytes(64, 128));
        Expected boot = from(1, 0).BootRecords({2, 0, 0, 0, 0, 0});
        for (uint32_t column = 24; column < 512; column += 64) {
            uint32_t checksum = as_read(bench.Source(1, 0)).Le32(column);
            for (const uint32_t word : Words(page(1, 1), 64, 32))
                checksum ^= word;
            boot.Le32(column, {checksum});
        }
        EXPECT_TRUE(boot.ControlSpare().Is(page(1, 0)));
    }
}

TEST(Wct, FollowsTheMapTableAcrossSpareAreas)
{
    WctLayout layout = WctLayout::Fdm5();
    layout.partitions[4].max_blocks = 114;
    layout.map_table = BlockRun(0, 130);
    EXPECT_THAT(Bench(layout.Row(WCT, SmallWith(512, 8))).Placed(0, 11, 2), ElementsAre(126, 127));
}

TEST(Wct, ReplacesFdm5BlocksWithinTheirGroupAndTellsTheMappingTable)
{
    WctLayout layout = WctLayout::Fdm5();
    layout.regions[0].mapping_table_size = 2048 + 100;
    Bench bench(layout.Row(WCT), {{{200, 201, 205, 210, 301}}});
    EXPECT_EQ(bench.FailedSockets(), 0);
    EXPECT_THAT(bench.Placed(0, 15, 9), ElementsAre(208, 204, 207, 202, 203, 1023, 305, 300, 302));
    EXPECT_THAT(bench.Placed(1, 15, 5), ElementsAre(210, 200, 201, 202, 203));

    const BlockList CODES = {8, 24, 40, 56};
    const auto from = [&](uint32_t block, uint32_t page) {
        return Expected(bench.Source(block, page));
    };
    EXPECT_TRUE(from(15, 0).Le16(0, {2, 3}).Codes(CODES).Is(bench.Page(0, 15, 0)));
    EXPECT_TRUE(from(15, 1).Le16(84, {3, 4}).Codes(CODES).Is(bench.Page(0, 15, 1)));
    EXPECT_TRUE(bench.IsUntouched(15, 2));
    EXPECT_TRUE(from(21, 0).Le16(2, {2}).Le16(48, {3}).Codes(CODES).Is(bench.Page(0, 21, 0)));

    bench.Scan();
    EXPECT_TRUE(from(15, 0).Codes(CODES).Is(bench.Page(0, 15, 0)));
}

TEST(Wct, LeavesFdm5MappingTablesAloneOutsideMode1)
{
    WctLayout layout = WctLayout::Fdm5();
    layout.mode = 3;
    layout.partitions.pop_back();
    layout.fs_physical_start = 200;
    {
        const Bench bench(layout.Row(WCT), {{{200}}});
        EXPECT_EQ(bench.FailedSockets(), 0);
        EXPECT_THAT(bench.Translate(16), ElementsAre(204, 200, 200, 200));
        EXPECT_TRUE(bench.IsUntouched(15, 0));
    }
    layout.fs_physical_start = 201;
    const Bench bench(layout.Row(WCT), {{{200}}});
    EXPECT_EQ(bench.FailedSockets(), 0b1110);
    EXPECT_THAT(bench.firmware.event_log,
                Contains("FS Image start after 201, on DUT3, currently 200 \n"));
}

TEST(Wct, FailsTheFdm5PartsThatRunOutOfBlocks)
{
    const char* const NO_RESERVE =
        "Found too many bad blocks on DUT3, Can not allocate FS remap block \n";
    const std::tuple<BlockList, BlockList, const char*> cases[] = {
        {{201, 205, 207, 209}, {201, 205, 207, 209, 211}, NO_RESERVE},
        {{300, 305}, {300, 304, 305}, NO_RESERVE},
        {BlockRun(113, 3), BlockRun(113, 4), "would overwrite the data in block 118 on Skt3"},
        {BlockRun(118, 38), BlockRun(118, 39), "Code runs past the map table on DUT3 \n"},
    };
    for (const auto& [passing, failing, line] : cases) {
        const Bench bench(Fdm5Row(), {{passing, failing}});
        EXPECT_EQ(bench.FailedSockets(), 0b0010) << line;
        EXPECT_THAT(bench.firmware.event_log, ElementsAre(_, HasSubstr(line)));
    }
}

TEST(Wct, RefusesAReplacementThatTheMappingTableHasNoRoomFor)
{
    for (const uint32_t size : {15, 2048 + 14, 4 * 2048 + 16}) {
        WctLayout layout = WctLayout::Fdm5();
        layout.regions[0].mapping_table_size = size;
        EXPECT_EQ(BenchError(layout.Row(WCT)), std::nullopt);
        EXPECT_THAT(BenchError(layout.Row(WCT), {{{201}}}),
                    IsError(553, "Image Error: FS mapping table is too small."));
    }
}

TEST(Wct, SplitsAnExHeaderOverTwoPages)
{
    for (const uint32_t id : {WCT, V306}) {
        const Bench bench(Fdm5Row(id).With({{"Ex-Header Addr", 2 * 2048 - 34}}));
        // 185 patches each block's own header; 178 copies the first block's.
        const uint32_t origin = id == WCT ? 1 : 2;
        const auto header_bytes = [&](uint32_t page, uint32_t column, uint32_t count) {
            return Expected(bench.Source(2, page))
                .Text(column, bench.Source(origin, page).Text(column, count));
        };
        EXPECT_TRUE(
            header_bytes(1, 2014, 34).Le16(2046, {2}).ControlSpare().Is(bench.Page(0, 2, 1)));
        EXPECT_TRUE(
            header_bytes(2, 0, 94).Le16(0, {0}).Le32(6, {3}).Le32(74, {3}).ControlSpare().Is(
                bench.Page(0, 2, 2)));
    }

    const Settings at_page_end = {{"Ex-Header Addr", 2 * 2048 - 128}};
    EXPECT_TRUE(Bench(Fdm5Row(V306).With(at_page_end)).IsUntouched(1, 2));
    const Bench bench(Fdm5Row().With(at_page_end));
    EXPECT_TRUE(Expected(bench.Source(1, 2)).ControlSpare().Is(bench.Page(0, 1, 2)));
}

TEST(WctV306, ListsTheUImageAndTheBImageApart)
{
    const Bench bench(Fdm5Row(V306).With(Attribute(3, 0x11) | Attribute(5, 0x80)));
    EXPECT_TRUE(Expected(bench.Source(5, 1))
                    .SpacePage({1, 0, 0, 0, 12, 14, 17}, {10, 11, 18, 19})
                    .ControlSpare()
                    .Is(bench.Page(0, 5, 1)));
    const StoredPage list = bench.Page(0, 5, 2);
    EXPECT_THAT(ListOf(list), ElementsAre(0, _, 12, 0, 0, 0, 0, 0, 0, 0, 2));
    EXPECT_EQ(list.Bytes(16, 16), bench.Source(5, 2).Bytes(16, 16));
}

TEST(WctV306, PlacesAMarkedPartitionsFirstBlockLast)
{
    {
        const Bench bench(Fdm5Row(V306).With(Attribute(4, 0x40)), {{{114}}});
        EXPECT_THAT(bench.Placed(0, 8, 5), ElementsAre(113, 115, 112, 119, 120));
        EXPECT_THAT(Words(bench.Page(0, 8, 0), 0, 3), ElementsAre(15, 12, 19));
    }
    const Settings empty = {{"MTK Partition 5 Size", 0}};
    EXPECT_EQ(
        Bench(Fdm5Row(V306).With(empty | Attribute(5, 0x40)).Selecting({{0, 1}})).Translate(10)[0],
        114u);
}

TEST(WctV306, IsSilentWhereTheFirstSchemeTraces)
{
    for (const uint32_t id : {WCT, V306}) {
        const Bench bench(Fdm5Row(id));
        bench.Translate(13);
        for (const char* line : {"BBMgr_MTK_WCT: Initialize\n", "unused 13 blk has called\n",
                                 "FS map block : m_dwBlockMap[3][15] = 210  \n"})
            EXPECT_EQ(bench.Console().find(line) != std::string::npos, id == WCT) << line;
    }
}

} // namespace
