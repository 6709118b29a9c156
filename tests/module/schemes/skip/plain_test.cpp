// The skip schemes that write nothing of their own: marks, budgets, placement and pages left out.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"

using namespace testing;
using site::FailureReport;

namespace {

const TestDevice FULL = TestDevice::FullSize();
const TestDevice WIDE = {.bus_width = 16};
const TestDevice SMALL_PAGES = {.pages_per_block = 32, .main_bytes = 512, .spare_bytes = 16};

using Codes = std::map<uint32_t, uint16_t>;

// The entries of a mark table that are not 0, up to its end code.
Codes MarkCodes(uint32_t id, const TestDevice& device, const Settings& settings = {})
{
    BareScheme bare(device);
    bare.firmware.settings = settings;
    const uint16_t* table = bare.Build(id).GetSpecialBBmark();
    Codes codes;
    for (uint32_t word = 0; word == 0 || table[word - 1] != BBMARK_CHK_END; ++word) {
        if (table[word] != 0)
            codes[word] = table[word];
    }
    return codes;
}

TEST(PlainSkip, ShiftsEachPartsDataPastItsOwnBadBlocks)
{
    for (const uint32_t id : {192, 23, 150, 60, 88, 242, 228, 254, 98, 138, 186, 139}) {
        SCOPED_TRACE(id);
        BareScheme bare(FULL);
        bare.firmware.settings = RowOf(id).settings;
        EXPECT_EQ(bare.Build(id).NumBlocksReadGet(), id == 242 ? 4017u : 4016u);
        EXPECT_FALSE(bare.Scan({{{}, {12, 13}, {13}, {10, 13}}}));
        EXPECT_EQ(bare.Translate(0), (SocketBlocks{0, 0, 0, 0}));
        EXPECT_EQ(bare.Translate(12), (SocketBlocks{12, 14, 12, 14}));
    }
}

TEST(PlainSkip, RefusesWhatCannotGiveASoundJob)
{
    const char* const LARGE_ONLY = "Only Large page devices supportted by this BBM now";
    const char* const PRIVATE_BLOCKS = "Blocks of Private Area";
    const char* const OFFSET = "Bad Block Marker Offset";
    const SchemeRow mark_style = RowOf(140).With({{"BBM RB: BB Mark Style", 3}});
    const std::tuple<SchemeRow, uint32_t, std::string> cases[] = {
        {RowOf(150).On(WIDE), 553, "device data width specified niether 16 nor 8!?"},
        {RowOf(60).Without(OFFSET), 553, "Missing parameter: Bad Block Marker Offset"},
        {RowOf(60).With({{OFFSET, 32}}), 553,
         "Bad block mark position lies outside the mark table."},
        {RowOf(60).On(WIDE).With({{"Bad Block Mark Masks", 3}}), 553,
         "the value of 'Bad Block Mark Masks' is over range!"},
        {RowOf(88).On(WIDE), 553, LARGE_ONLY},
        {RowOf(21).On({.blocks = 1023}).Selecting({{0, 0}}), 553,
         "Device does not contain the correct number of blocks for this method"},
        {RowOf(21).On(WIDE).Selecting({{0, 0}}).With({{OFFSET, 1}}), 553,
         "Invalid setting for \"BB Marker Offset\""},
        {RowOf(107).On(SMALL_PAGES), 553, LARGE_ONLY},
        {RowOf(107).Without(PRIVATE_BLOCKS), 553,
         "Missed Special Feature 'Blocks of Private Area'"},
        {RowOf(107).With({{PRIVATE_BLOCKS, 4017}}), 553,
         "the value of 'Blocks of Private Area' is over range!"},
        {RowOf(127).On({.pages_per_block = 128}), 40,
         "Device with these parameters is not found in table"},
        {mark_style, 553, "'BBM RB: BB Mark Location' missed"},
        {mark_style.With({{"BBM RB: BB Mark Location", 64}}), 553,
         "'BBM RB: BB Mark Location' has bad value"},
    };
    for (const auto& [row, code, message] : cases)
        EXPECT_THAT(InitializeError(row.WithBadBlocks({})), IsError(code, message)) << row.id;
}

TEST(PlainSkip, MarkTablesNameTheTargetsPositions)
{
    const Settings masks = {{"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}};
    const Settings style = {{"BBM RB: BB Mark Style", 4}, {"BBM RB: BB Mark Location", 5}};
    EXPECT_EQ(MarkCodes(150, {}), (Codes{{5, 3}, {63, 15}}));
    EXPECT_EQ(MarkCodes(60, {}, masks), (Codes{{0, 3}, {2, 3}, {5, 3}, {31, 15}}));
    EXPECT_EQ(MarkCodes(60, WIDE, masks), (Codes{{0, 5}, {2, 5}, {5, 5}, {31, 15}}));
    EXPECT_EQ(MarkCodes(60, WIDE, {{"Bad Block Marker Offset", 31}}),
              (Codes{{0, 1}, {5, 1}, {31, 15}}));
    EXPECT_EQ(MarkCodes(88, {}), (Codes{{5, 4}, {21, 4}, {37, 4}, {53, 4}, {63, 15}}));
    EXPECT_EQ(MarkCodes(88, {.main_bytes = 4096, .spare_bytes = 128, .bus_width = 16}),
              (Codes{{0, 1}, {63, 15}}));
    EXPECT_EQ(MarkCodes(140, {}, style), (Codes{{5, 4}, {6, 15}}));
}

// Block 1 has a zero in spare byte 0, block 2 in byte 5, block 3 in byte 53.
TEST(PlainSkip, TheScanLooksWhereTheSchemeSays)
{
    const std::pair<SchemeRow, BlockList> cases[] = {
        {RowOf(150), {2}},
        {RowOf(60), {}},
        {RowOf(21), {1}},
        {RowOf(21).With({{"Bad Block Marker Offset", 1}}), {3}},
        {RowOf(140), {1}},
        {RowOf(140).With({{"BBM RB: BB Mark Style", 3}, {"BBM RB: BB Mark Location", 5}}), {2}},
    };
    for (const auto& [row, expected] : cases) {
        SchemeSite site(row.WithBadBlocks({}).On({.blocks = 1024}).Selecting({{0, 0}}),
                        Engine::Cpu);
        for (uint32_t block = 1; const uint32_t position : {0, 5, 53}) {
            PageBytes page(2112, 0xFF);
            page[2048 + position] = 0;
            site.Part(0).LoadPage(block++, 0, page);
        }
        site.RunJob(POWER_UP_ONLY);
        EXPECT_EQ(site.BadBlocksListed(0), expected) << row.id;
    }
}

TEST(InventecSkip, FailsAPartWithABadBlockAmongTheFirstTen)
{
    const SchemeJob job(RowOf(88).WithBadBlocks({{3, 10}, {10}, {9}}), POWER_UP_ONLY);
    EXPECT_EQ(job.Passed(), 0b1010);
    EXPECT_THAT(job.firmware.failures,
                ElementsAre(FailureReport{AlgorithmTypes::READ, 1, 0x3800, 0},
                            FailureReport{AlgorithmTypes::READ, 4, 0x9800, 0}));
    EXPECT_THAT(job.Console(), HasSubstr("badblk#3 found within the block#0~#9 is not allowed\n"));
    EXPECT_EQ(job.BadBlocksListed(1), BlockList{10});
}

TEST(ZoneSkip, ABadBlockShiftsItsOwnZoneOnly)
{
    BareScheme bare(FULL);
    EXPECT_EQ(bare.Build(21).NumBlocksProgGet(), 4001u);
    EXPECT_FALSE(bare.Scan({{{}, {1000}, {1024}, BlockRun(3072, 22)}}));
    const std::pair<uint32_t, SocketBlocks> cases[] = {
        {0, {0, 0, 0, 0}},
        {1000, {1000, 1001, 1000, 1000}},
        {1001, {1024, 1024, 1025, 1024}},
        {2000, {2023, 2023, 2024, 2023}},
        {2001, {2048, 2048, 2048, 2048}},
        {4000, {4071, 4071, 4071, 4093}},
    };
    for (const auto& [block, expected] : cases)
        EXPECT_EQ(bare.Translate(block), expected) << block;
    EXPECT_EQ(bare.FailedSockets(), 0);
}

TEST(ZoneSkip, ReportsOnlyTheFirstZoneWithMoreThan22BadBlocks)
{
    BareScheme bare(FULL);
    bare.Build(21);
    EXPECT_FALSE(bare.Scan({{{}, {}, BlockRun(2048 - 23, 53), BlockRun(1024 - 22, 44)}}));
    EXPECT_EQ(bare.FailedSockets(), 0b0100);
    EXPECT_THAT(bare.firmware.event_log,
                ElementsAre(_, "Too many bad blocks in DUT3 (Zone 1: 23 blks)"));
}

TEST(Block0Only, LeavesTheLastBlockSelectedAndWithoutAReserve)
{
    BareScheme bare(FULL);
    EXPECT_EQ(bare.Build(209).NumBlocksProgGet(), 4096u);
    EXPECT_EQ(bare.Selected(), "0 4095");
    EXPECT_EQ(bare.Selected(SECTOR_ERASE), "0-4095");
    bare.Scan({{{0}}});
    EXPECT_EQ(bare.Translate(4095)[1], 4095u);
    bare.Scan({{{7}}});
    EXPECT_THAT(ErrorOf([&] { bare.Translate(4095); }), IsError(40));
}

// A part that the scan has failed is still translated. The plain skip scheme and its ids end the
// job when such a part runs out of blocks; the variants that pass their rule to the core do not.
TEST(SkipCore, APartThatFailedEndsTheJobOnlyUnderThePlainRule)
{
    const std::map<uint32_t, bool> raises_for_a_failed_part = {
        {1, true},    {6, true},    {181, true},  {278, true},  {209, false},
        {228, false}, {238, false}, {242, false}, {254, false},
    };
    for (const auto& [id, raises] : raises_for_a_failed_part) {
        SCOPED_TRACE(id);
        BareScheme bare(FULL);
        bare.firmware.settings = RowOf(id).settings;
        bare.Build(id);

        EXPECT_FALSE(bare.Scan({{BlockRun(100, 81)}}));
        ASSERT_EQ(bare.FailedSockets(), 0b0001);
        if (raises)
            EXPECT_THAT(ErrorOf([&] { bare.Translate(4095); }), IsError(40));
        else
            EXPECT_EQ(bare.Translate(4095), (SocketBlocks{4095 + 80, 4095, 4095, 4095}));

        bare.Scan({{{}, {7}}});
        EXPECT_THAT(ErrorOf([&] { bare.Translate(4095); }), IsError(40)) << "an active part";
    }
}

TEST(CheckImageEccSkip, WritesABadBlock0AndLeavesBlock1Empty)
{
    const SchemeJob job(RowOf(254)
                            .WithBadBlocks({{0}, {0, 4}, {2}})
                            .With({{"Check BB Marker In DataFile", 0},
                                   {"Required good block area: Number of blocks", 2}}));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:0 2:1 3:2 4:3");
    EXPECT_EQ(job.Placement(1), "0:0 2:1 3:2 5:3");
    EXPECT_EQ(job.Placement(2), "0:0 1:1 3:2 4:3");
}

// Its own erase takes the factory mark off a bad block 0, which the power-down scan notices.
TEST(CheckImageEccSkip, ABadBlock0FailsItsPartAtPowerDownUnlessTheMarksGoUnchecked)
{
    const SchemeRow row = RowOf(254).WithBadBlocks({{}, {}, {}, {0}});
    {
        const SchemeJob checked(row);
        EXPECT_EQ(checked.VerdictOf(3), "fail read at block 0 page 0");
        EXPECT_EQ(checked.Passed(), 0b0111);
        EXPECT_THAT(checked.EventLog(),
                    HasSubstr("Inconsistent Bad Block Info: Block 0 was 0x8, now it's 0x0\n"));
    }
    EXPECT_EQ(SchemeJob(row.With({{"Check BB Marker In DataFile", 0}})).Passed(), ALL_SOCKETS);
}

TEST(CheckImageEccSkip, HoldsOtherBlocksToTheRequiredGoodArea)
{
    BareScheme bare;
    bare.firmware.settings = {{"Required good block area: Number of blocks", 10}};
    bare.Build(254);
    bare.Scan({{{0}, {0, 4}}});
    EXPECT_EQ(bare.FailedSockets(), 0b0010);
}

TEST(PrivateAreaSkip, ProgramsThatManyBlocks)
{
    EXPECT_EQ(SchemeJob(RowOf(107), PROGRAM_AND_VERIFY).Placement(1), "0:0 2:1 3:2");
    EXPECT_EQ(InitializeError(RowOf(107).With({{"Blocks of Private Area", 4016}})), std::nullopt);
}

TEST(MlcSkip, LeavesPagesOfTheBootBlockOut)
{
    const std::pair<uint32_t, BlockList> cases[] = {
        {98, {2, 3, 4, 5, 126, 127}},
        {138, {4, 5, 6, 7, 8, 9, 126, 127}},
        {186, {4, 5, 6, 7, 8, 9, 126, 127}},
    };
    for (const auto& [id, expected] : cases) {
        const SchemeJob job(
            RowOf(id).On({.pages_per_block = 128, .main_bytes = 512, .spare_bytes = 16}),
            PROGRAM_AND_VERIFY);
        BlockList erased;
        for (uint32_t page = 0; page < 128; ++page) {
            if (job.At(1, 0, page).IsErased())
                erased.push_back(page);
        }
        EXPECT_EQ(job.Passed(), ALL_SOCKETS);
        EXPECT_EQ(erased, expected) << id;
        EXPECT_TRUE(job.Holds(1, 2, 1));
    }
}

TEST(MlcSkip, LeavesOutBlankPagesWhileProgrammingAndNoOthers)
{
    BareScheme bare(WIDE);
    bare.image->Put(1, 1, 2111, PageBytes{0xFE});
    bare.Build(139);
    bare.firmware.current_op = CURRENT_OP_PROGRAM;
    EXPECT_THAT(bare.PagesFor(1, 0), Each(IsEmpty()));
    EXPECT_THAT(bare.PagesFor(1, 1), Each(bare.image->Page(1, 1)));
    bare.firmware.current_op = CURRENT_OP_PROGRAM_VERIFY;
    EXPECT_THAT(bare.PagesFor(1, 0), Each(SizeIs(2112)));
}

TEST(Pan, ReplacesBadBlocksFromTheTopOfThePool)
{
    const SchemeJob job(RowOf(127).WithBadBlocks({{1, 3, 511}, {2, 510}}), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Placement(0), "0:0 2:2 509:3 510:1");
    EXPECT_EQ(job.Placement(1), "0:0 1:1 3:3 511:2");
}

TEST(Pan, TheGeometryDecidesTheArea)
{
    const std::tuple<TestDevice, std::string, uint32_t> cases[] = {
        {FULL, "0-479", 511},
        {{.blocks = 2048, .pages_per_block = 32, .main_bytes = 512, .spare_bytes = 16},
         "0-991",
         1023},
        {{.blocks = 2048, .main_bytes = 4096, .spare_bytes = 128}, "0-239", 255},
    };
    for (const auto& [device, selected, top] : cases) {
        BareScheme bare(device);
        bare.Build(169);
        bare.firmware.SectorEnableCommit();
        bare.Scan({{{5}}});
        EXPECT_EQ(bare.Selected(), selected);
        EXPECT_EQ(bare.Translate(5), (SocketBlocks{top, 5, 5, 5}));
    }
}

TEST(Pan, TheTwoBudgetsCountDifferentBlocks)
{
    const std::pair<uint32_t, std::vector<std::string>> cases[] = {
        {127,
         {"Too many bad blocks in SKT4 (33 bad blks)",
          "Too many bad blocks in SKT3 (33 bad blks)"}},
        {169, {"Too many bad blocks in Boot Storage Area of SKT3 (33 bad blks)"}},
    };
    for (const auto& [id, lines] : cases) {
        BareScheme bare(FULL);
        bare.Build(id);
        bare.firmware.event_log.clear();
        EXPECT_FALSE(bare.Scan({{BlockRun(512, 33), BlockRun(1, 33), BlockRun(1, 32)}}));
        EXPECT_EQ(bare.firmware.event_log, lines);
        EXPECT_EQ(bare.Translate(32)[2], 480u);
    }
}

TEST(Pan, ABudgetAboveThePoolCanEndTheJob)
{
    BareScheme bare(FULL);
    bare.firmware.settings = {{"# of Allowable Bad Blocks in Boot Area", 40}};
    bare.Build(169);
    EXPECT_THAT(ErrorOf([&] { bare.Scan({{BlockRun(1, 33)}}); }),
                IsError(40, "Too many bad blocks in Device"));
}

} // namespace
