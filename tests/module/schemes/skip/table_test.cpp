// The tables of the skip schemes, read as their targets do.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"
#include "tests/support/ReferenceCodes.h"

using namespace testing;

namespace {

const TestDevice FULL = TestDevice::FullSize();
const TestDevice WIDE = {.blocks = 4096, .bus_width = 16, .max_bad = 80};
const TestDevice SMALL_PAGES = {.pages_per_block = 32, .main_bytes = 512, .spare_bytes = 16};

const char* const MAX_BAD = "BB: max allowed";
const char* const POOL_BLOCKS = "RBA area: Number of blocks";
const char* const POOL_START = "RBA area: Start block";
const char* const POOL_DIRECTION = "Reserved block direction";
const char* const MARK_POSITION = "BB: mark position";
const char* const BLOCKS_OFFSET = "device blocks offset";
const char* const END_BLOCK = "Special partition end block";

// What a scheme gives a part with these bad blocks, from a blank image.
StoredPage Generated(uint32_t id, const TestDevice& device, const BlockList& bad_blocks,
                     uint32_t block, uint32_t page, const Settings& settings = {})
{
    BareScheme bare(device);
    bare.firmware.settings = settings;
    bare.Build(id);
    bare.Scan({{{}, bad_blocks}});
    return StoredPage(bare.PagesFor(block, page)[1]);
}

TEST(SkipTables, RefuseWhatCannotGiveASoundJob)
{
    const auto over_range = [](const std::string& name) {
        return "the value of '" + name + "' is over range!";
    };
    const char* const NO_TABLE_BLOCK = "'BB: max allowed' leaves no block for the bad block table";
    const std::pair<SchemeRow, std::string> cases[] = {
        {RowOf(225).WithBadBlocks({}).On(SMALL_PAGES),
         "Only Large page devices supportted by this BBM now"},
        {RowOf(225).Without(POOL_BLOCKS), "Missed Special Feature 'RBA area: Number of blocks'"},
        {RowOf(225).With({{POOL_BLOCKS, 512}}), over_range(POOL_BLOCKS)},
        {RowOf(225).WithBadBlocks({}).On({}).With({{POOL_BLOCKS, 33}}), over_range(POOL_BLOCKS)},
        {RowOf(72).With({{BLOCKS_OFFSET, 4016}}), over_range(BLOCKS_OFFSET)},
        {RowOf(72).With({{MAX_BAD, 0}}), NO_TABLE_BLOCK},
        {RowOf(238).With({{MAX_BAD, 0}}), NO_TABLE_BLOCK},
        {RowOf(238).With({{MARK_POSITION, 32}}), over_range(MARK_POSITION)},
        {RowOf(179).On(SMALL_PAGES), "Page Size is not supported"},
        {RowOf(134).On({.blocks = 12, .main_bytes = 4096}), "Page Size is not supported"},
        {RowOf(134).With({{MAX_BAD, 9}}), NO_TABLE_BLOCK},
        {RowOf(247).With({{END_BLOCK, 0x10000}}), over_range(END_BLOCK)},
    };
    for (const auto& [row, message] : cases)
        EXPECT_THAT(InitializeError(row), IsError(553, message)) << row.id;
}

TEST(SkipTables, APartWithMoreBadBlocksThanTheTableHoldsFailsAlone)
{
    struct Case {
        uint32_t id, entries, block, page;
    };
    for (const Case& table : {Case{53, 254, 2096, 0}, Case{72, 1046, 2096, 0}, Case{39, 509, 0, 15},
                              Case{238, 528, 2096, 63}, Case{179, 1000, 0, 63}}) {
        BareScheme bare({.blocks = 4096, .max_bad = 2000});
        bare.Build(table.id);
        EXPECT_FALSE(bare.Scan({{BlockRun(10, table.entries), BlockRun(10, table.entries + 1)}}));
        EXPECT_EQ(bare.FailedSockets(), 0b0010) << table.id;
        EXPECT_FALSE(StoredPage(bare.PagesFor(table.block, table.page)[0]).IsErased());
    }
}

TEST(BootRom, ListsTheReplacementsInAPageThatItsCodeProtects)
{
    const SchemeJob job(RowOf(225).With({{POOL_BLOCKS, 81}}).WithBadBlocks({{}, {1, 3, 4095}}),
                        PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Placement(1), "0:0 2:2 4093:3 4094:1");
    EXPECT_EQ(job.At(0, 0, 63).Hex(0, 5), "4E 52 00 00 FF");

    const StoredPage table = job.At(1, 0, 63);
    EXPECT_EQ(table.Hex(0, 16), "4E 52 03 00 01 00 FE 0F 03 00 FD 0F FF 0F FF FF");
    EXPECT_TRUE(table.IsAll(0xFF, 16, 328 - 16));
    EXPECT_EQ(table.Bytes(328, 1752), StoredPage(job.image->Page(0, 63)).Bytes(328, 1752));

    EXPECT_TRUE(reference::IsBchCodeword(reference::LsbFirst(table.Bytes()), 2110 * 8, 0x8003, 16));
}

TEST(BootRom, TheSettingsPlaceThePool)
{
    constexpr uint32_t FAILS = 0;
    const std::tuple<Settings, BlockList, uint32_t> cases[] = {
        {{{POOL_BLOCKS, 81}, {POOL_DIRECTION, 0}}, {7, 4015}, 4016},
        {{{POOL_BLOCKS, 100}, {POOL_DIRECTION, 0}}, {7}, 4015},
        {{{POOL_BLOCKS, 10}, {POOL_START, 0xFFFFFFFF}}, {7}, 4095},
        {{{POOL_BLOCKS, 10}, {POOL_START, 1000}}, {7}, 1009},
        {{{POOL_BLOCKS, 10}, {POOL_START, 11}}, {7}, FAILS}, // block 20 has data
        {{{POOL_BLOCKS, 10}, {POOL_START, 4096}, {POOL_DIRECTION, 0}}, {7}, FAILS},
    };
    for (const auto& [settings, bad_blocks, expected] : cases) {
        BareScheme bare(FULL);
        bare.firmware.settings = settings;
        bare.image->Fill({7, 7}).Fill({20, 20});
        bare.Build(225);
        EXPECT_FALSE(bare.Scan({{bad_blocks}}));
        EXPECT_EQ(bare.FailedSockets() != 0 ? FAILS : bare.Translate(7)[0], expected);
    }
}

TEST(Techsonic, EveryPageOfBlock0HoldsTheTable)
{
    const std::pair<uint32_t, std::string> cases[] = {
        {53, "4E 41 4E 44 31 32 38 4D 4D 4F 44 45 34 00 FF FF 03 00 00 07 00 2C 01 FF"},
        {72, "4E 41 4E 44 30 30 32 47 4D 4F 44 45 35 00 FF FF 03 00 00 00 07 00 2C 01"},
    };
    for (const auto& [id, table] : cases) {
        const SchemeJob job(
            RowOf(id).Selecting({{5, 6}, {4016, 4016}}).WithBadBlocks({{}, {7, 300}}),
            PROGRAM_AND_VERIFY);
        EXPECT_EQ(job.Placement(1), "0:* 6:5 8:6");
        EXPECT_EQ(job.At(0, 0).Hex(16, 3), "01 00 00");
        for (const uint32_t page : {0, 63}) {
            EXPECT_EQ(job.At(1, 0, page).Hex(0, 24), table);
            EXPECT_TRUE(job.At(1, 0, page).IsAll(0xFF, 24, 2088));
        }
    }
}

TEST(Techsonic, OnlyMode5SelectsTheTableAndAnOffsetWritesNone)
{
    EXPECT_EQ(SchemeJob(RowOf(53).Selecting({{0, 0}}), PROGRAM_AND_VERIFY).Placement(0), "1:0");
    EXPECT_EQ(SchemeJob(RowOf(72).Selecting({{0, 0}}), PROGRAM_AND_VERIFY).Placement(0), "0:* 1:0");

    BareScheme bare(FULL);
    bare.firmware.settings = {{BLOCKS_OFFSET, 3}};
    EXPECT_EQ(bare.Build(72).NumBlocksProgGet(), 4013u);
    bare.Scan({{{2}}});
    EXPECT_EQ(bare.Translate(0), (SocketBlocks{5, 4, 4, 4}));
    EXPECT_EQ(bare.Translate(4012), (SocketBlocks{4017, 4016, 4016, 4016}));
}

TEST(PalmOne, Page15HoldsTheTableAndItsCrc)
{
    const SchemeJob job(RowOf(39).WithBadBlocks({{}, {5}}), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.At(0, 0, 15).Hex(0, 13), "CE FA AD BA 00 00 00 00 AF DE FE CA FF");
    EXPECT_EQ(job.At(0, 0, 15).Hex(2048, 6), "FF A0 25 62 C5 FF");
    EXPECT_EQ(job.At(1, 0, 15).Hex(0, 16), "CE FA AD BA 01 00 00 00 05 00 00 00 AF DE FE CA");
    EXPECT_EQ(job.At(1, 0, 15).Hex(2048, 6), "FF E3 BB 69 A2 FF");
    EXPECT_EQ(job.PageOf(1, 0, 14), job.image->Page(0, 14));
    EXPECT_TRUE(job.Holds(1, 1, 1));
}

TEST(PalmOne, Without2048MainWordsTheCrcStartsTheSpareArea)
{
    EXPECT_EQ(Generated(39, WIDE, {5}, 0, 15).Hex(2048, 5), "E3 BB 69 A2 FF");
}

TEST(PalmOne, PostsALineForEachEarlyBadBlockTooMany)
{
    BareScheme bare;
    bare.Build(39);
    EXPECT_FALSE(bare.Scan({{{2, 3, 4}, {}, {1, 2, 3}, {0, 1, 2, 3}}}));
    EXPECT_EQ(bare.FailedSockets(), 0b1100);
    EXPECT_THAT(bare.firmware.event_log,
                ElementsAre(_, "Block 0 is bad on Skt1", "Too many early bad blocks on Skt2",
                            "Too many early bad blocks on Skt3",
                            "Too many early bad blocks on Skt3"));
}

TEST(SkipBbt, Block0HoldsTheMapShortOfOneEntryForEachBadBlock)
{
    const SchemeJob job(RowOf(247).Selecting({{9, 10}}).WithBadBlocks({{}, {10}}),
                        PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Placement(1), "0:* 9:9 11:10");
    EXPECT_EQ(job.At(1, 0, 0).Hex(18, 4), "00 09 00 0B");
    EXPECT_EQ(job.At(1, 0, 1).Hex(0, 2), "04 01");
    EXPECT_TRUE(job.At(1, 0, 1).IsAll(0xFF, 2048, 64));
    EXPECT_EQ(job.At(0, 0, 3).Hex(1884, 6), "0F AE 0F AF FF FF");
    EXPECT_EQ(job.At(1, 0, 3).Hex(1884, 6), "0F AF FF FF FF FF");
    EXPECT_TRUE(job.At(1, 0, 4).IsErased());
}

// The target holds the end block in 16 bits; one that they cannot hold is refused above.
TEST(SkipBbt, TheEndBlockCutsTheSelection)
{
    const std::pair<uint32_t, std::string> cases[] = {
        {2000, "0-1999"}, {0, "0"}, {4096, "0-4095"}, {0xFFFF, "0-4095"}};
    for (const auto& [end, selected] : cases) {
        BareScheme bare(FULL);
        bare.firmware.settings = {{END_BLOCK, end}};
        bare.Build(247);
        EXPECT_EQ(bare.Selected(), selected);
    }
}

// On socket index 2 the last block holds an earlier marker, which looks like a factory mark.
TEST(Mtk6516, TheLastBlockHoldsTheMarkersAndTheList)
{
    const SchemeJob job(RowOf(238).WithBadBlocks({{}, {7, 300}, {4095}}));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(1), "0:0 1:1 4017:4015 4095:*");
    EXPECT_EQ(job.At(1, 4095, 63).Hex(0, 8), "00 00 00 07 00 00 01 2C");
    EXPECT_TRUE(job.At(1, 4095, 63).IsAll(0x00, 8, 2104));

    const std::string text = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
    PageBytes marker(text.begin(), text.end());
    marker.resize(2112, 0xFF);
    marker[40] = marker[2048] = 0;
    for (uint32_t page = 0; page < 63; ++page) {
        const bool marked = page < 2 || page == 60 || page == 62;
        EXPECT_EQ(job.PageOf(2, 4095, page), marked ? marker : PageBytes(2112, 0xFF)) << page;
    }
}

TEST(Mtk6516, TheSettingMovesTheMarkAndAWideBusSwapsTheText)
{
    EXPECT_EQ(Generated(238, FULL, {}, 4016, 0, {{MARK_POSITION, 2}}).Hex(2048, 6),
              "FF FF FF FF 00 FF");
    const StoredPage wide = Generated(238, WIDE, {}, 4016, 1, {{MARK_POSITION, 0x0FFFFFFF}});
    EXPECT_EQ(wide.Text(0, 8), "ERM-RA K");
    EXPECT_EQ(wide.Hex(40, 3), "FF 00 FF");
    EXPECT_EQ(wide.Hex(2048 + 47, 3), "FF 00 FF");
}

TEST(Mtk6516, AllTheBadBlocksAllowedPassIfTheLastImageBlockIsNotSelected)
{
    const BadBlockLists parts = {BlockRun(100, 80), BlockRun(100, 79)};
    BareScheme bare(FULL);
    bare.Build(238);
    bare.Scan(parts);
    EXPECT_EQ(bare.FailedSockets(), 0b0001);

    bare.scheme->Deselect(4015);
    bare.scheme->CommitSelection();
    bare.Scan(parts);
    EXPECT_EQ(bare.FailedSockets(), 0);
}

TEST(Garmin, TheLastPageOfBlock0HoldsTheTableAndSomeOfTheImage)
{
    const SchemeJob job(RowOf(179).WithBadBlocks({{}, {5}}), PROGRAM_AND_VERIFY);
    const StoredPage table = job.At(1, 0, 63);
    EXPECT_EQ(table.Hex(0, 10), "58 42 4C 4B 53 00 01 00 05 00");
    EXPECT_TRUE(table.IsAll(0x00, 10, 1998));
    EXPECT_EQ(table.Le32(2008), 0x912D4BACu);
    EXPECT_EQ(table.Bytes(2012, 36), StoredPage(job.image->Page(0, 63)).Bytes(2012, 36));
    EXPECT_EQ(table.Le32(2092),
              reference::ReflectedCrc(table.Bytes(0, 2092), 0xEDB88320, 0x9F34AB5A));
}

TEST(Garmin, AWideBusSwapsAllButTheTablesCrc)
{
    const StoredPage narrow = Generated(179, FULL, {}, 0, 63);
    EXPECT_EQ(narrow.Hex(2008, 4), "26 32 B9 C7");
    EXPECT_TRUE(narrow.IsAll(0xFF, 2048, 44));
    EXPECT_EQ(narrow.Hex(2092, 6), "0C 88 E2 0B D2 FF");
    EXPECT_EQ(narrow.Hex(2110, 2), "A8 9F");

    const StoredPage wide = Generated(179, WIDE, {}, 0, 63);
    EXPECT_EQ(wide.Hex(2008, 4), "26 32 B9 C7");
    EXPECT_EQ(wide.Swapped().Bytes(0, 2008), narrow.Bytes(0, 2008));
    EXPECT_EQ(wide.Swapped().Bytes(2048, 64), narrow.Bytes(2048, 64));
}

TEST(Garmin, AlwaysErasesAndProgramsBlock0)
{
    SchemeJob job(RowOf(179).Selecting({{2, 3}}), POWER_UP_ONLY);
    EXPECT_EQ(job.Selected(SECTOR_PROGRAM), "0 2-3");
    EXPECT_EQ(job.Selected(SECTOR_ERASE), "0 2-3");
}

// The row's template, with these bytes of its first page changed.
SchemeRow Mx31With(std::map<uint32_t, PageBytes> changes)
{
    SchemeRow row = RowOf(134);
    row.image = [changes, put_template = row.image](TestImage& image) {
        put_template(image);
        for (const auto& [column, bytes] : changes)
            image.Put(8, 0, column, bytes);
    };
    return row;
}

// Record 1 is unused; record 9 is the first behind the first sector's spare bytes.
TEST(Mx31, TheTopFourGoodBlocksHoldThePatchedTemplate)
{
    const SchemeJob job(Mx31With({{144 + 4, {0xFF, 0, 0, 0, 99}}, {544 + 4, {0xFF, 1, 0, 0, 11}}}));
    EXPECT_EQ(job.Placement(2), "0:0 1:1 4:2 5:3 7:8 8:9 9:10 10:11");

    const StoredPage table = job.At(2, 7);
    EXPECT_EQ(table.Hex(0, 4), "B1 B1 0D 40");
    EXPECT_EQ(table.Le32(0x34), 6u);
    EXPECT_EQ(table.Le32(0x44), 3u);
    EXPECT_EQ(table.Le32(96 + 8), 5u);
    EXPECT_EQ(table.Le32(144 + 8), 99u);
    EXPECT_EQ(table.Le32(544 + 8), 10u);
    EXPECT_EQ(job.PageOf(2, 10, 0), table.Bytes());
    EXPECT_EQ(job.PageOf(2, 10, 3), job.image->Page(8, 3));
    EXPECT_EQ(job.PageOf(2, 10, 7), job.image->Page(8, 7));
    EXPECT_EQ(job.PageOf(2, 10, 8), job.image->Page(11, 8));

    for (uint32_t sector = 0; sector < 12; ++sector) {
        const StoredPage page = job.At(2, 7, sector / 4);
        const uint32_t at = sector % 4 * 528;
        EXPECT_EQ(page.Bytes(at + 518, 3),
                  reference::Hamming(page.Bytes(at, 512), "~LP9..2 ~LP17..10 ~LP1 ~LP0 ~CP5..0"));
        EXPECT_EQ(
            page.Bytes(at + 521, 2),
            reference::Hamming(page.Bytes(at + 512, 3), "~CP5..0 ~LP3 ~LP2 0 0 0 0 0 0 ~LP1 ~LP0"));
    }
}

TEST(Mx31, RefusesABrokenTemplateAndASmallWorkSpace)
{
    EXPECT_THAT(InitializeError(Mx31With({{3, {0x41}}})), IsError(40));
    EXPECT_THAT(InitializeError(Mx31With({{832 + 8, {12}}})), IsError(40));

    SchemeSite site(RowOf(134), Engine::Cpu);
    site.firmware.faults.work_space_bytes = 84479;
    EXPECT_THAT(ErrorOf([&] { site.Initialize(); }), IsError(545));
}

TEST(Mx31, TheSettingMovesTheMarkToTheLastSector)
{
    BareScheme bare(RowOf(134).device);
    RowOf(134).image(*bare.image);
    bare.firmware.settings = {{"Bad Block Marker Offset", 1}};
    EXPECT_EQ(bare.Build(134).GetBadBlockMarkOffset(), 48u);
}

} // namespace
