// PocketMory. The row's partitions, as first block + data blocks of last block:
//
//   1: 0+1 of 1   2: 2+1 of 4   3: 5+4 of 11   4: 12+4 of 19   5: 20+4 of 27   6: 28+8 of 35
//   7: 36+4060 of 4095
#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

constexpr uint32_t POCKETMORY = 111;
constexpr const char* OPTION = "PocketMory 1 Option";
constexpr const char* NO_RESERVE = "Not enough blocks in VFS reserved area on DUT4 \n";
constexpr const char* NO_PAIRS = "Not enough good block pairs in partition 3 on DUT4 \n";
const Settings TWO_PLANES = {{OPTION, 0x00010000}};

Settings LastPartitionEndsAt(uint32_t end)
{
    return {{"PocketMory 7 End", end}, {"PocketMory 7 Length", end + 1 - 36}};
}

// The scheme alone, on the row's settings with changes.
class Bare : public BareScheme {
public:
    explicit Bare(const Settings& changes = {}, const TestDevice& device = TestDevice::FullSize())
        : BareScheme(device)
    {
        firmware.settings = RowOf(POCKETMORY).settings | changes;
    }

    void PowerUp(const BlockList& bad_on_socket_0 = {})
    {
        Build(POCKETMORY);
        Scan({bad_on_socket_0});
    }

    StoredPage Page(uint32_t block, uint32_t page = 0) const
    {
        return StoredPage(PagesFor(block, page)[0]);
    }
};

// 53 bits make the sector a codeword of even weight; the other 11 are zeros.
void ExpectCode(PageBytes sector, const StoredPage& page, uint32_t column)
{
    std::ranges::copy(page.Bytes(column, 8), std::back_inserter(sector));
    const reference::BitStream bits = reference::MsbFirst(sector);
    EXPECT_TRUE(reference::IsBchCodeword(bits, 4096 + 53, 0x201B, 4)) << "code at " << column;
    EXPECT_EQ(std::ranges::count(bits, true) % 2, 0);
    EXPECT_EQ(page.Be16(column + 6) & 0x7FF, 0u);
}

void ExpectSpare(const StoredPage& page, uint32_t main, const std::string& mark)
{
    const uint32_t sectors = main / 512;
    const uint32_t codes = main + (main == 2048 ? 16 : 24);
    const uint32_t last = codes + 8 * sectors;
    EXPECT_EQ(page.Hex(main, 9), "FF 00 FF FF FF FF FF FF " + mark);
    EXPECT_TRUE(page.IsAll(0xFF, main + 9, codes - main - 9));
    for (uint32_t sector = 0; sector < sectors; ++sector)
        ExpectCode(page.Bytes(512 * sector, 512), page, codes + 8 * sector);

    PageBytes record = page.Bytes(main + 4, last - main - 4);
    record.resize(512, 0xFF);
    ExpectCode(record, page, last);
    EXPECT_EQ(page.Hex(last + 8, 8), page.Hex(last, 8));
}

TEST(PocketMory, PlacesEachPartitionByItsOwnRule)
{
    const SchemeJob job(RowOf(POCKETMORY).WithBadBlocks({{}, {2, 6}, {13, 36, 4095}}),
                        PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:0 2:2 5:5 6:6 7:7 8:8 12:12 13:13 20:* 36:36 4095:4095");
    EXPECT_EQ(job.Placement(1), "0:0 3:2 7:5 8:6 9:7 10:8 12:12 13:13 20:* 36:36 4095:4095");
    EXPECT_EQ(job.Placement(2), "0:0 2:2 5:5 6:6 7:7 8:8 12:12 20:* 28:13 29:36 30:4095");
}

// The end of partition 1 is read for nothing but the device's size, so it may fall short of the
// data. The data stay in their blocks, and a bad block past partition 4's data is listed.
TEST(PocketMory, TheSystemPartitionsDataMayRunPastItsEnd)
{
    const uint32_t layout[][3] = {{2, 5, 8},   {10, 12, 1}, {13, 19, 4},     {20, 27, 4},
                                  {28, 35, 4}, {36, 43, 8}, {44, 4095, 4052}};
    Settings settings;
    for (uint32_t number = 1; const auto& [start, end, length] : layout) {
        settings[Text("PocketMory %d Start", number).c_str()] = start;
        settings[Text("PocketMory %d End", number).c_str()] = end;
        settings[Text("PocketMory %d Length", number++).c_str()] = length;
    }
    SchemeRow row = RowOf(POCKETMORY).With(settings).WithBadBlocks({{}, {}, {27}});
    row.blocks = {{0, 12}};
    row.filled = {{2, 9}};

    const SchemeJob job(row, PROGRAM_AND_VERIFY);
    ASSERT_FALSE(job.Error()) << job.Error()->message;
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(2), "2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:9 28:*");
    const StoredPage context = job.At(2, 28);
    EXPECT_EQ(context.Hex(4, 4), "2C 00 2D 00");
    EXPECT_EQ(context.Hex(144, 10), "01 00 00 00 00 00 01 00 1B 00");
    EXPECT_EQ(context.Hex(1752, 2), "EF FF");
    EXPECT_EQ(context.Hex(2008, 4), "00 00 00 00");
}

TEST(PocketMory, TheContextListsWhatIsReplaced)
{
    const SchemeJob job(RowOf(POCKETMORY).WithBadBlocks({{}, {13, 17, 23, 34, 36, 2084}}),
                        PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);

    const StoredPage flawless = job.At(0, 20);
    EXPECT_EQ(flawless.Hex(0, 24),
              "00 00 00 00 24 00 25 00 26 00 27 00 28 00 29 00 2A 00 2B 00 2C 00 2D 00");
    EXPECT_TRUE(flawless.IsAll(0xFF, 24, 110));
    EXPECT_EQ(flawless.Hex(134, 10), "00 00 FF FF FF FF 03 00 00 00");
    EXPECT_TRUE(flawless.IsAll(0, 144, 1608));
    EXPECT_TRUE(flawless.IsAll(0xFF, 1752, 256));
    EXPECT_TRUE(flawless.IsAll(0, 2008, 40));

    const StoredPage context = job.At(1, 20);
    EXPECT_EQ(context.Hex(144, 24),
              "06 00 00 00 00 00 06 00 0D 00 11 00 24 00 24 08 00 00 00 00 FF FF 00 00");
    EXPECT_EQ(context.Hex(1752, 2), "97 FF");
    EXPECT_EQ(context.Hex(1752 + 32, 2), "F7 FF");
    EXPECT_EQ(context.Hex(2008, 4), "00 01 00 00");
    ExpectSpare(context, 2048, "00");
    EXPECT_TRUE(job.At(1, 20, 1).IsErased());
}

TEST(PocketMory, BlocksOfTheUpperHalfGetReplacementsOfTheirOwn)
{
    Bare bare;
    bare.PowerUp({100, 2048, 2148});
    EXPECT_EQ(bare.Translate(100)[0], 28u);
    EXPECT_EQ(bare.Translate(2048)[0], 29u);
    EXPECT_EQ(bare.Translate(2148)[0], 30u);
}

TEST(PocketMory, TwoPlanesHalveTheNumbersAndAGoodSlotTakesTheContext)
{
    Bare bare(TWO_PLANES);
    bare.PowerUp({20, 23, 40, 41});
    ASSERT_EQ(bare.FailedSockets(), 0);
    EXPECT_EQ(bare.Translate(20), (SocketBlocks{21, 20, 20, 20}));
    const StoredPage context = bare.Page(20);
    EXPECT_EQ(context.Hex(4, 4), "12 00 13 00");
    EXPECT_EQ(context.Hex(140, 12), "00 00 00 00 03 00 00 00 00 00 02 00");
    EXPECT_EQ(context.Hex(2008, 4), "01 00 00 00");
}

TEST(PocketMory, LongBlocksGetTheSlotFlagsInPage126)
{
    // Partition 5 has three slots.
    Bare bare(LastPartitionEndsAt(63) |
                  Settings{{"PocketMory 5 End", 25}, {"PocketMory 6 Start", 26}},
              {.blocks = 64, .pages_per_block = 128, .main_bytes = 4096, .spare_bytes = 128});
    bare.PowerUp({23});
    const StoredPage list = bare.Page(0, 126);
    EXPECT_EQ(list.Hex(0, 5), "00 01 00 FF FF");
    EXPECT_EQ(list.Hex(4096 + 32, 8), "D7 EC 33 C6 69 53 80 00");
    ExpectSpare(list, 4096, "FF");
    EXPECT_TRUE(bare.Page(0, 125).Bytes().empty()) << "an erased page is left out";
}

TEST(PocketMory, EachBankHasItsOwnGapsContextAndReserve)
{
    const struct {
        uint32_t option, bank_blocks;
    } cases[] = {{0x01000000, 2048}, {0x10000000, 2048}, {0x82000000, 1024}};
    for (const auto& c : cases) {
        const uint32_t bank = c.bank_blocks;
        Bare bare(LastPartitionEndsAt(bank - 1) | Settings{{OPTION, c.option}});
        bare.PowerUp({bank + 1000});
        ASSERT_EQ(bare.FailedSockets(), 0);
        EXPECT_EQ(bare.Translate(bank + 1000)[0], bank + 28);
        EXPECT_EQ(bare.Page(bank + 20).Le32(0), 1u);
        EXPECT_EQ(bare.Page(bank + 20).Le16(152), 1000u);
        EXPECT_THAT(bare.Selected(), StartsWith("0 2 5-8 12-15 20-23 28-" + std::to_string(bank) +
                                                ' ' + std::to_string(bank + 2) + ' '));

        bare.Scan({BlockList{bank}});
        EXPECT_THAT(
            bare.firmware.event_log,
            Contains("System block is bad, " + std::to_string(bank) + " bad block in socket 4 \n"));
    }
}

TEST(PocketMory, DataPastTheLastBankIsOutOfRange)
{
    Bare bare(LastPartitionEndsAt(99) | Settings{{OPTION, 0x01000000}}, {.blocks = 256});
    bare.PowerUp();
    EXPECT_EQ(bare.Translate(110)[0], 138u);
    bare.image->Fill({228, 228});
    EXPECT_THAT(ErrorOf([&] { bare.Scan(); }), IsError(40));
}

TEST(PocketMory, APartFailsAloneWhenABlockWouldHaveNoGoodPlace)
{
    const struct {
        BlockList bad;
        const char* line;
        Settings settings = {};
    } cases[] = {
        {{2, 3, 4}, "Not enough blocks in TOC on DUT4 \n"},
        {BlockRun(100, 8), NO_RESERVE},
        {{28, 100}, NO_RESERVE},                    // its replacement is bad
        {{20}, NO_RESERVE},                         // slot 0 counts as good
        {{21}, NO_RESERVE},                         // slot 1 means block 21
        {{20, 22, 24, 26}, NO_RESERVE, TWO_PLANES}, // no good slot
        {BlockRun(100, 9), NO_RESERVE, {{"PocketMory 6 End", 0xFFFFFFFF}}},
        {{5, 10}, NO_PAIRS},
        {{5}, NO_PAIRS, {{"PocketMory 3 End", 9}, {"PocketMory 4 Start", 10}}}, // 9 and 10
        {{5}, nullptr, {{"PocketMory 3 End", 10}, {"PocketMory 4 Start", 11}}},
        {{}, nullptr, {{"PocketMory 3 End", 8}, {"PocketMory 4 Start", 9}}},
        {{1}, nullptr},
        {{9, 16, 28}, nullptr}, // none of them holds data
        {BlockRun(100, 7), nullptr},
        {{35, 100}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PrintToString(c.bad));
        Bare bare(c.settings);
        bare.PowerUp(c.bad);
        EXPECT_EQ(bare.FailedSockets(), c.line ? 0b0001 : 0);
        if (c.line) {
            EXPECT_THAT(bare.firmware.event_log, Contains(c.line));
        }
    }
}

TEST(PocketMory, TheAnswerTellsWhenTheBudgetsLeaveNoSocket)
{
    Bare bare;
    bare.Build(POCKETMORY);
    const BlockList toc = {2, 3, 4};
    EXPECT_TRUE(bare.Scan({toc, toc, BlockRun(100, 8), toc}));
}

TEST(PocketMory, MoreBadBlocksThanTheListHoldsFailThePart)
{
    Bare bare(LastPartitionEndsAt(99), {.blocks = 1024, .max_bad = 900});
    bare.Build(POCKETMORY);
    bare.Scan({BlockRun(200, 801), BlockRun(200, 800)});
    EXPECT_EQ(bare.FailedSockets(), 0b0001);
}

TEST(PocketMory, DataInAReservedBlockFailsThePartsThatNeedIt)
{
    Bare bare;
    bare.image->Fill({28, 28}).Fill({100, 100});
    bare.PowerUp({100});
    EXPECT_EQ(bare.FailedSockets(), 0b0001);
}

TEST(PocketMory, RefusesPartitionsThatOverlapOrDoNotFit)
{
    const Settings cases[] = {
        {{"PocketMory 7 End", 4096}},
        {{"PocketMory 7 End", 0xFFFFFFFF}},
        {{"PocketMory 7 Length", 4061}},
        {{"PocketMory 3 Length", 0xFFFFFFFF}, {"PocketMory 3 End", 0xFFFFFFFF}},
        {{"PocketMory 3 End", 12}},
        {{"PocketMory 4 Start", 8}},
        {{OPTION, 0x01000000}},
    };
    for (const Settings& changes : cases) {
        Bare bare(changes);
        EXPECT_THAT(ErrorOf([&] { bare.Build(POCKETMORY); }),
                    IsError(553, "Partition End Address exceeds device size."))
            << changes.begin()->first;
        EXPECT_EQ(bare.Selected(), "0-4095");
    }
}

TEST(PocketMory, RefusesWhatTheContextCannotHold)
{
    const std::pair<Settings, TestDevice> cases[] = {
        {{{"PocketMory 7 Start", 829}, {"PocketMory 7 Length", 1}}, TestDevice::FullSize()},
        {{}, {.blocks = 16385, .pages_per_block = 4}},
        {{}, {.blocks = 4096, .main_bytes = 512, .spare_bytes = 16}},
    };
    for (const auto& [settings, device] : cases) {
        Bare bare(settings, device);
        EXPECT_THAT(ErrorOf([&] { bare.Build(POCKETMORY); }),
                    IsError(553, HasSubstr("VFL context")));
    }
}

} // namespace
