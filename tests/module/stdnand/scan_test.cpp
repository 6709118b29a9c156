// The bad-block scan: factory marks, arrays of check codes, and the two styles that schemes drive.
#include "tests/module/stdnand/OwnScheme.h"

using namespace testing;
using namespace AlgorithmTypes;
using site::Engine;
using site::FailureReport;

namespace {

constexpr uint32_t SPARE = 2048;
constexpr uint32_t SMALL_SPARE = 512;

using Found = std::map<uint32_t, uint16_t>; // the sockets, by block

Found reported;
// GetSpecialBBmark hands out a pointer into this vector, so fill it before Scan and leave it alone
// until the scan is over.
std::vector<uint16_t> mark_codes;

struct Witness : BBMgr_Skip {
    using BBMgr_Skip::BBMgr_Skip;
    // Bit n of sockets stands for socket n. A second report of a block replaces the first instead
    // of adding to it, so the expected maps rely on one call that carries every bad socket of the
    // block.
    int ReportBadBlock(uint16_t sockets, uint32_t block) override
    {
        reported[block] = sockets;
        return 0;
    }
};

struct WithMarkCodes : Witness {
    using Witness::Witness;
    int HasSpecialBBmark() override { return 1; }
    uint16_t* GetSpecialBBmark() override { return mark_codes.data(); }
};

template <typename Scheme = Witness>
Found Scan(TestSite& site)
{
    // The map outlives the site, so the blocks of the previous case must go first. The scheme has
    // to be chosen before PowerUp, because the scan runs there.
    reported.clear();
    UseOwnScheme<Scheme>(site);
    site.PowerUp();
    return reported;
}

// Each case spoils block 11 on two sockets: socket 1 at a place that counts as a mark, socket 2 at
// a near one that does not. The expected 0b0010 is socket 1 alone, so a scan that looks too widely
// fails just like one that misses the mark.
TEST(FactoryMarks, OnlyTheMarkOfAMarkPageCounts)
{
    struct Spot {
        uint32_t page;
        uint32_t byte;
        // One cleared bit is enough for a mark by default. With RSV4_BBMARK_ZERO_ONLY it takes
        // 0x00, and 0x0F still passes as good.
        uint8_t value = 0xFE;
    };
    TestDevice byte_mark = TINY_X16;
    byte_mark.adjust = [](DeviceTables& tables) {
        tables.use_8bit_mark = true;
        tables.parms.reserved1 = 0;
    };
    const uint32_t last_two = RSV4_BBMARK_PAGE_LAST2 | RSV4_BBMARK_PAGE_LAST;
    // The mark position counts in units of the bus, not in bytes: 6 on an 8-bit part is spare byte
    // 6, while 3 on the wide small page is bytes 6 and 7. The mask then picks the half that
    // counts: 0x00FF the even byte, 0xFF00 the odd one.
    const struct {
        const char* name;
        TestDevice device;
        Spot mark;
        Spot no_mark;
        site::Settings settings = {};
        bool swapped = false;
    } cases[] = {
        {"page 0", TINY, {0, SPARE}, {0, SPARE + 1}},
        {"page 1", TINY, {1, SPARE}, {2, SPARE}},
        {"moved", TINY, {0, SPARE + 6}, {0, SPARE}, {{"BB: mark position", 6}}},
        {"last pages", WithFlags(TINY, 0, 0, last_two), {2, SPARE}, {1, SPARE}},
        {"last page", WithFlags(TINY, 0, 0, RSV4_BBMARK_PAGE_LAST), {3, SPARE}, {2, SPARE}},
        {"second page", WithFlags(TINY, 0, 0, RSV4_BBMARK_PAGE_SECOND), {1, SPARE}, {0, SPARE}},
        {"zero only",
         WithFlags(TINY, 0, 0, RSV4_BBMARK_ZERO_ONLY),
         {0, SPARE, 0},
         {0, SPARE, 0x0F}},
        {"two dies", TINY_TWO_DIES, {1, SPARE}, {2, SPARE}},
        {"small page", TINY_SMALL_PAGE, {1, SMALL_SPARE + 5}, {1, SMALL_SPARE}},
        {"wide", TINY_X16, {0, SPARE}, {0, SPARE + 2}},
        {"wide, masked", TINY_X16, {0, SPARE + 1}, {0, SPARE}, {{"BB: mark mask", 0xFF00}}},
        {"byte mark", byte_mark, {0, SPARE + 4}, {0, SPARE + 5}},
        {"byte mark, swapped", byte_mark, {0, SPARE + 5}, {0, SPARE + 4}, {}, true},
        {"wide small page", TINY_SMALL_PAGE_X16, {0, SMALL_SPARE + 1}, {0, SMALL_SPARE + 2}},
        {"wide small page, moved and masked",
         TINY_SMALL_PAGE_X16,
         {0, SMALL_SPARE + 6},
         {0, SMALL_SPARE + 7},
         {{"BB: mark position", 3}, {"BB: mark mask", 0x00FF}}},
    };
    for (const auto& c : cases) {
        TestSite site(c.device, Engine::Cpu);
        site.firmware.settings = c.settings;
        site.firmware.byte_swap = c.swapped;
        site.TakeOut(0);
        Poke(site, 1, {11, c.mark.page}, c.mark.byte, c.mark.value);
        Poke(site, 2, {11, c.no_mark.page}, c.no_mark.byte, c.no_mark.value);
        EXPECT_EQ(Scan(site), (Found{{11, 0b0010}})) << c.name;
    }
}

TEST(FactoryMarks, AnArrayOfCodesCombinesSpareWordsUpToTheLastOne)
{
    // Entries 64 and 65 lie behind the first 64 codes, with the end code after them. The expected
    // 0b0101 is what entry 0 gives by itself, so those two must have no say.
    std::vector<uint16_t> past_the_end(64, BBMARK_CHK_NONE);
    past_the_end[0] = BBMARK_CHK_LOBYTE_ALL;
    past_the_end.insert(past_the_end.end(), {BBMARK_CHK_LOBYTE_ALL, BBMARK_CHK_LOBYTE, 15});

    // Socket 0 has spare byte 0 cleared, socket 1 byte 2, socket 2 both.
    const std::pair<std::vector<uint16_t>, Found> cases[] = {
        {{3, 0, 3, 15}, {{5, 0b0100}}}, {{4, 0, 4, 15}, {{5, 0b0111}}},
        {{0, 0, 4, 15}, {{5, 0b0110}}}, {{15}, {}},
        {past_the_end, {{5, 0b0101}}},
    };
    // Code 3 at entries 0 and 2 reports socket 2 alone, where both bytes are cleared, while code 4
    // in the same places reports every socket with either byte cleared. A lone 15 ends the list at
    // once, so nothing is bad.
    for (const auto& [codes, expected] : cases) {
        TestSite site(TINY, Engine::Cpu);
        for (const auto& [socket, byte] : {std::pair{0, 0}, {1, 2}, {2, 0}, {2, 2}})
            Poke(site, socket, {5, 0}, SPARE + byte);
        mark_codes = codes;
        EXPECT_EQ(Scan<WithMarkCodes>(site), expected) << PrintToString(codes);
    }
}

TEST(FactoryMarks, WithASpecialFlagOnlyThatValueMeansBad)
{
    TestSite site(TINY, Engine::Cpu);
    site.firmware.settings = {{"Bad Block Flag Type", 1}, {"Special BB flag", 0x5A}};
    site.TakeOut(0);
    Poke(site, 1, {5, 0}, SPARE, 0x5A);
    // Zero is a mark when no special flag is set. Here it must pass as good, which leaves socket 1
    // alone in the result.
    Poke(site, 2, {5, 0}, SPARE, 0x00);
    mark_codes = {BBMARK_CHK_LOBYTE_ALL, BBMARK_CHK_END};
    EXPECT_EQ(Scan<WithMarkCodes>(site), (Found{{5, 0b0010}}));
    EXPECT_THAT(site.Console(), HasSubstr("read 0x5A on blk 5, page 0 on DUT2"));
}

TEST(FactoryMarks, OnRequestTheMarkPagesOfBadBlocksAreZeroedOnTheirSocketAlone)
{
    for (const TestDevice& device : {TINY, TINY_SMALL_PAGE, TINY_X16, TINY_TWO_DIES}) {
        TestSite site(device, Engine::Cpu);
        site.firmware.settings["Fill00 to Initial BB"] = 1;
        const uint32_t mark = device.main_bytes == SMALL_SPARE ? SMALL_SPARE + 5 : SPARE;
        // The mark is on page 1 alone, yet pages 0 and 1 are both expected to be zeroed, which
        // makes the two page programs counted below. The other sockets must get none.
        Poke(site, 2, {9, 1}, mark, 0xF0);
        EXPECT_EQ(Scan(site), (Found{{9, 0b0100}}));

        EXPECT_THAT(site.PageOf(2, 9, 0), Each(0));
        EXPECT_THAT(site.PageOf(2, 9, 1), Each(0));
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
            EXPECT_EQ(site.Part(socket).Records().page_programs, socket == 2 ? 2u : 0u);
    }
}

// A scheme that has collected its own table. It has none when a socket's could not be read.
struct OwnScan : Witness {
    using Witness::Witness;
    // The return value tells whether the table can be used. Once lost is set, the blocks found are
    // written as 0 as well, so a table that is only partly read names no bad block.
    int BB_GetBadBlockInfo(uint8_t* info) override
    {
        for (const auto& [block, sockets] : found)
            info[block] = lost ? 0 : sockets;
        return !lost;
    }
    Found found;
    bool lost = false;
};

// Word 10 of page 2 of block 14 names the one bad block. The first place to look is off the device.
struct TableScan : OwnScan {
    using OwnScan::OwnScan;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_TableGetNumPages() override { return 2; }
    // Index 0 gives a block that the scan has to pass over without reading, index 1 the real
    // table. Both return 1, so it is up to the scan to notice.
    int BB_TableQueryPage(int index, int& block, int& page) override
    {
        block = index == 0 ? 16 : 14;
        page = 2;
        return 1;
    }
    int BB_TableAnalyzeResult(int index, uint16_t** data) override
    {
        for (uint32_t s = 0; index == 1 && s < MAX_SOCKET_NUM; ++s) {
            const uint8_t block = data[s][10];
            // The value later becomes an index into info, so a number beyond the device must not
            // get into found. It counts as an unread table instead.
            if (block < m_dev_blocks)
                found[block] |= 1 << s;
            else
                lost = true;
        }
        return 1;
    }
};

// A block is bad when byte 10 of its page 2 is not erased; byte 11 must be erased everywhere.
struct PageCheckScan : OwnScan {
    using OwnScan::OwnScan;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_MarkGetNumPages(int) override { return 1; }
    int BB_MarkQueryPage(int, int, int& page, uint16_t* data, uint16_t* mask) override
    {
        page = 2;
        data[10] = data[11] = 0xFFFF;
        // A set mask bit takes that bit out of the comparison, so 0xFF00 leaves the low byte, the
        // one that an 8-bit part fills.
        mask[10] = mask[11] = 0xFF00;
        return 1;
    }
    uint16_t BB_MarkAnalyzePageResult(int, int block, uint16_t* result) override
    {
        lost |= result[11] != 0;
        // Going past words 10 and 11 turns a difference in any other word into a bad block, so the
        // test notices when the scan compares too much. The check for nonzero keeps good blocks
        // out of found, where operator[] would add them.
        for (uint32_t word = 0; word < m_page_sz_bytes; ++word) {
            if (result[word] != 0)
                found[block] |= result[word];
        }
        // One bit for each differing socket: with both bytes spoilt on socket 1 this gives 0x0202.
        return result[11] << 8 | result[10];
    }
};

TEST(SchemeScan, ATableIsReadFromEachSocketAndReplacesTheFactoryMarks)
{
    for (const TestDevice& device : {TINY, TINY_SMALL_PAGE, TINY_X16, TINY_TWO_DIES}) {
        TestSite site(device, Engine::Cpu);
        site.firmware.settings["bad block detection"] = 1;
        site.Part(0).MarkBad(3);
        // Word 10 is bytes 20 and 21 on a 16-bit part, and 21 is the one that arrives as the low
        // byte in BB_TableAnalyzeResult.
        const uint32_t low_byte = device.bus_width == 16 ? 21 : 10;
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
            Poke(site, socket, {14, 2}, low_byte, 6 + socket % 2);

        EXPECT_EQ(Scan<TableScan>(site), (Found{{6, 0b0101}, {7, 0b1010}}));
        EXPECT_THAT(site.Part(0).Records().rows_out_of_range, IsEmpty());
    }
}

TEST(SchemeScan, APageCheckComparesOnlyTheWordsThatTheSchemeNames)
{
    for (const TestDevice& device : {TINY, TINY_SMALL_PAGE, TINY_TWO_DIES}) {
        TestSite site(device, Engine::Cpu);
        site.firmware.settings["bad block detection"] = 1;
        Soil(site);
        site.Part(0).MarkBad(3);
        Poke(site, 3, {12, 2}, 10);
        EXPECT_EQ(Scan<PageCheckScan>(site), (Found{{12, 0b1000}}));
    }
}

TEST(SchemeScan, WithoutATableTheSettingChoosesBetweenFailingAndTheFactoryMarks)
{
    for (const int detection : {0, 1, 2}) {
        TestSite site(TINY, Engine::Cpu);
        site.firmware.settings["bad block detection"] = detection;
        site.Part(0).MarkBad(3);
        // Byte 11 makes the scheme lose its table. Byte 10 would make block 5 bad, and its absence
        // from the result shows that the findings of the page check were dropped.
        Poke(site, 1, {5, 2}, 11);
        Poke(site, 1, {5, 2}, 10);

        if (detection == 1) {
            EXPECT_THAT(ErrorOf([&] { Scan<PageCheckScan>(site); }),
                        IsError(553, "Unknown error calling BadBlockMemUpdate"));
            EXPECT_THAT(site.firmware.failures, ElementsAre(FailureReport{BBSCAN, 0b1111, 0, 0}));
            EXPECT_EQ(site.Part(0).Records().page_reads, 6u) << "it ends at block 5";
        } else {
            EXPECT_EQ(Scan<PageCheckScan>(site), (Found{{3, 0b0001}}));
        }
        EXPECT_EQ(site.EventLog().find("Use BBMARK_DEFAULT BB mark style As error met") !=
                      std::string::npos,
                  detection == 2);
    }
}

TEST(SchemeScan, ARefusedBufferIsAnError)
{
    TestSite site(TINY, Engine::Cpu);
    site.firmware.settings["bad block detection"] = 1;
    UseOwnScheme<PageCheckScan>(site);
    site.Initialize();
    // Counted on from the requests made so far, so that Initialize gets its buffers and the second
    // request after it is refused.
    site.firmware.faults.refused_buffer = site.firmware.buffer_requests + 2;
    EXPECT_THAT(ErrorOf([&] { site.PowerUp(); }), IsError(553, "NO enough memory for pcompmask\n"));
}

struct UnknownStyle : Witness {
    using Witness::Witness;
    BBMARK_STYLE_E BB_QueryStyle() override { return static_cast<BBMARK_STYLE_E>(3); }
};

TEST(SchemeScan, AStyleOfNoKnownKindIsAnError)
{
    TestSite site(TINY, Engine::Cpu);
    site.firmware.settings["bad block detection"] = 1;
    UseOwnScheme<UnknownStyle>(site);
    // The style is already checked in Initialize, so the error comes without any scan.
    EXPECT_THAT(ErrorOf([&] { site.Initialize(); }),
                AllOf(IsError(553, "Error: Unknown BB MARK STYLE"), IsRaisedAt("stdnand", 1888)));
}

} // namespace
