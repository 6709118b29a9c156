// Lexmark RBA style: the table in block 0, written and read back.
#include "tests/module/schemes/ffs/Trial.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

constexpr const char* RESERVED = "Lex: Number of Reserved blocks";
constexpr const char* NEXT = "Lex: Next Block of Reserved Area";
constexpr const char* SWAP_MODE = "Lex: Data Swap Mode";

SchemeRow Lexmark(const Settings& settings = {})
{
    return RowOf(222).With(settings);
}

// Checks the 16 spare bytes that go with one 512-byte sector: a zero, three bytes with one CRC
// value, then the same Hamming word three times, at 4, 8 and 12.
void ExpectCoded(const StoredPage& page, uint32_t sector_at, uint32_t spare_at)
{
    // Both codes are calculated over the sector with the bytes of each 32-bit word reversed.
    // `sector` is a copy, so the page keeps its order.
    PageBytes sector = page.Bytes(sector_at, 512);
    for (auto group = sector.begin(); group != sector.end(); group += 4)
        std::reverse(group, group + 4);
    // The layout names 32 bits, or four bytes. They are read big-endian here but little-endian
    // from the page, so the page has them in the opposite order.
    const uint32_t hamming = StoredPage(reference::Hamming(sector, "0 0 0 0 LP16,14..0 CP4,2..0 "
                                                                   "0 0 0 0 LP17,15..1 CP5,3..1"))
                                 .Be32(0);
    EXPECT_EQ(page.Byte(spare_at), 0u);
    EXPECT_TRUE(page.IsAll(reference::ReflectedCrc(sector, 0x8408, 0xFFFF), spare_at + 1, 3));
    for (const uint32_t at : {4, 8, 12})
        EXPECT_EQ(page.Le32(spare_at + at), hamming);
}

TEST(Lexmark, TheTableIsLaidOverTheImage)
{
    const SchemeJob job(Lexmark().WithBadBlocks({{1, 3}, {2, 4095}}), PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    // Replacements are handed out from the top down in the order of the bad blocks, so 1 goes to
    // 4095 and 3 to 4094. In socket 1, block 2 also gets 4095, which is bad itself and leads on to
    // 4094.
    EXPECT_EQ(job.Placement(0), "0:0 2:2 4094:3 4095:1");
    EXPECT_EQ(job.Placement(1), "0:0 1:1 3:3 4094:2"); // by way of 4095

    const StoredPage header = job.At(0, 0, 0);
    EXPECT_EQ(header.Hex(68, 12), "01 DC 00 00 00 00 02 00 00 00 00 20");
    // The second word, 0x0001FC00, is the offset of the entries within the block: 63 pages of 2048
    // bytes, plus 1024.
    EXPECT_EQ(header.Hex(104, 8), "50 00 00 00 00 FC 01 00");
    EXPECT_EQ(header.Le32(132), 2048u);
    EXPECT_EQ(header.Bytes(80, 24), StoredPage(job.image->Page(0, 0)).Bytes(80, 24));
    ExpectCoded(header, 0, 2048);

    const StoredPage entries = job.At(1, 0, 63);
    // An entry is two little-endian 16-bit numbers, the replacement before the bad block: 4095 for
    // 2, then 4094 for 4095.
    EXPECT_EQ(entries.Hex(1024, 8), "FF 0F 02 00 FE 0F FF 0F");
    EXPECT_EQ(entries.Bytes(1032, 1048), StoredPage(job.image->Page(0, 63)).Bytes(1032, 1048));
    ExpectCoded(entries, 1024, 2080);
}

TEST(Lexmark, SmallPagesHaveTheEntriesInPage30InTheOrderOfTheSwapMode)
{
    // Mode 2 leaves the bytes in little-endian order: 0x3C00 is 30 pages of 512 bytes. Mode 1
    // swaps the halves of each 32-bit word, and mode 3 reverses its four bytes.
    for (const auto& [mode, offset, entries] :
         {std::tuple{2, "00 3C 00 00", "FF 0F 07 00 FE 0F 2C 01"},
          {1, "00 00 00 3C", "07 00 FF 0F 2C 01 FE 0F"},
          {3, "00 00 3C 00", "00 07 0F FF 01 2C 0F FE"}}) {
        const Trial trial(Lexmark({{SWAP_MODE, mode}}).On(SMALL_PAGES), {{{7, 300}}});
        EXPECT_EQ(trial.Page(0, 0, 0).Hex(108, 4), offset);
        EXPECT_EQ(trial.Page(0, 0, 30).Hex(0, 8), entries);
        ExpectCoded(trial.Page(0, 0, 30), 0, 512);
    }
}

// On large pages the table covers the mark of block 0, so the factory marks would fail every part.
TEST(Lexmark, TheScanTakesTheBadBlocksFromTheTable)
{
    const BadBlockPatterns parts = {{}, {7, 300}, BlockRun(10, 64), BlockRun(10, 80)};
    for (const auto& [mode, device] :
         {std::pair{2, SMALL_PAGES}, {1, WIDE_BUS}, {0, TestDevice::FullSize()}}) {
        SchemeRow row = Lexmark({{SWAP_MODE, mode}, {RESERVED, 80}}).On(device).Selecting({{0, 0}});
        row.filled = {{1, 1}};
        SchemeJob job(row.WithBadBlocks(parts), PROGRAM_AND_VERIFY);
        job.firmware.settings["bad block detection"] = 1;
        job.Initialize();
        // Emptied so that whatever is logged from here on comes from the verify job.
        job.firmware.event_log.clear();
        ASSERT_EQ(job.RunJob({Operation::Verify}).Passed(), ALL_SOCKETS) << "mode " << mode;
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
            EXPECT_EQ(job.BadBlocksListed(socket), parts[socket]);
    }
}

TEST(Lexmark, APartWithoutASoundTableFailsAlone)
{
    // The device and the setting both allow 200 bad blocks, so the limit met here is the table's
    // own: 128 entries of four bytes take 512 bytes.
    const TestDevice many_bad = {.blocks = 4096, .max_bad = 200};
    ExpectVerdicts(
        Lexmark({{RESERVED, 200}}).On(many_bad),
        {{BlockRun(1, 128)},
         {BlockRun(1, 129), "Found too many bad blocks: 129, on DUT3, max allowed is 128 \n"}});
    ExpectVerdicts(
        Lexmark({{RESERVED, 200}}).On({4096, 32, 512, 16, 8, 200}),
        {{BlockRun(1, 89), "Found too many bad blocks: 89, on DUT3, max allowed is 88 \n"}});

    // Replacements now start at 99, one below the setting, and go down. With 4 and 5 bad, 5 gets
    // 98, where the image has data. With 98 and 99 bad, each is the replacement of the other.
    SchemeRow moved_down = Lexmark({{NEXT, 100}});
    moved_down.image = [](TestImage& image) { image.Fill({5, 5}).Fill({98, 98}); };
    ExpectVerdicts(moved_down,
                   {{{5}},
                    {{4, 5}, "Image block 98 would overwrite the data in block 98 on Skt3"},
                    {{98, 99}, "The replacements of block 98 form a loop on DUT3 \n"}});
    ExpectVerdicts(Lexmark(), {{{4095}}});
}

TEST(Lexmark, SetsTheBitErrorLimitsOfVerify)
{
    EXPECT_EQ(Trial(Lexmark()).scheme->TotallyErrorBitsAllowedInBlock(0), NO_ERROR_LIMIT);

    const Trial trial(Lexmark({{"Max Error Bits Per Block", 3},
                               {"No Error Bits Area: Start Block", 1},
                               {"No Error Bits Area: Num Blocks", 2}}));
    EXPECT_EQ(trial.scheme->TotallyErrorBitsAllowedInBlock(7), 3u);
    for (int block = 0; const uint32_t limit : {NO_ERROR_LIMIT, 0u, 0u, NO_ERROR_LIMIT})
        EXPECT_EQ(trial.scheme->ErrorBitsAllowedPerPage(block++), limit);
}

TEST(Lexmark, MissingAndImpossibleSettingsAreRefused)
{
    constexpr const char* NEXT_OVER_RANGE =
        "the value of 'Lex: Next Block of Reserved Area' is over range!";
    // 4097 is one more than the device has blocks. A next block of 7 is refused too, as the row's
    // 8 reserved blocks do not fit below it.
    ExpectRefusals({
        {Lexmark().Without("Lex: Device ID"), 553, "Missed Special Feature 'Lex: Device ID'"},
        {Lexmark({{RESERVED, 4097}}), 553,
         "the value of 'Lex: Number of Reserved blocks' is over range!"},
        {Lexmark({{NEXT, 4097}}), 553, NEXT_OVER_RANGE},
        {Lexmark({{NEXT, 7}}), 553, NEXT_OVER_RANGE},
        {Lexmark().On(HUGE_PAGES), 552},
        {Lexmark().On({4096, 32}), 552},
    });
}

} // namespace
