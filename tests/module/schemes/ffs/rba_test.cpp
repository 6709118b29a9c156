// The LGE and Hyundai schemes: their tables, and the blocks that these name.
#include "tests/module/schemes/ffs/Trial.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

constexpr uint32_t LGE25 = 275;
constexpr uint32_t LGE22 = 280;
constexpr uint32_t LGE14 = 277;
constexpr uint32_t HYUNDAI = 218;

TEST(Lge25, TwoBlocksHoldTheTableAndZerosWithTheirCodes)
{
    const SchemeJob job(RowOf(LGE25).WithBadBlocks({{}, {2, 4095}, {1, 1976}, {1983}}),
                        PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    // The blocks with `*` have the tables. One is sought upwards from 1976 and the other downwards
    // from 1983, so a bad 1976 gives 1977 and a bad 1983 gives 1982.
    EXPECT_EQ(job.Placement(1), "0:0 1:1 3:3 1976:* 1983:* 4094:2");
    EXPECT_EQ(job.Placement(2), "0:0 2:2 3:3 1977:* 1983:* 4095:1");
    EXPECT_EQ(job.Placement(3), "0:0 1:1 2:2 3:3 1976:* 1982:*");

    EXPECT_EQ(job.At(0, 1976).Hex(0, 13), "81 92 A5 A7 00 00 00 00 00 00 0F FF 00");
    // These are big-endian words. The second, 0xFFD or 4093, is one below the last replacement
    // given out. Then come pairs of a bad block and its replacement: 1 and 4095, 1976 (0x7B8) and
    // 4094.
    EXPECT_EQ(job.At(2, 1977).Hex(4, 24), "00 00 00 01 00 00 0F FD 00 00 00 01 00 00 0F FF "
                                          "00 00 07 B8 00 00 0F FE");
    const StoredPage table = job.At(1, 1983);
    EXPECT_EQ(table.Bytes(), job.At(1, 1976).Bytes());
    EXPECT_EQ(table.Hex(4, 16), "00 00 00 02 00 00 0F FD 00 00 00 02 00 00 0F FE");
    EXPECT_TRUE(table.IsAll(0x00, 20, 2028));

    PageBytes sector = table.Bytes(0, 512);
    // The spare bytes are part of the code word, which makes 528 * 8 = 4224 bits.
    std::ranges::copy(table.Bytes(2048, 16), std::back_inserter(sector));
    EXPECT_TRUE(reference::IsBchCodeword(reference::MsbFirst(sector), 4224, 0x5803, 4));
    EXPECT_TRUE(job.At(1, 1983, 63).IsAll(0x00, 0, 2048));
    EXPECT_EQ(job.At(1, 1983, 63).Hex(2096, 16), "FF FF FF FF FF FF FF FF FF EE 94 23 4B A3 78 19");
}

TEST(Lge22, HasTheTableAndTheReserveHigherUp)
{
    Trial trial(RowOf(LGE22), {{{}, {3951, 3952, 3968}}});
    EXPECT_EQ(trial.Selected(), "0-3953");
    EXPECT_EQ(trial.scheme->NumBlocksProgGet(), 3954u);
    // Image blocks 3952 and 3953 stand for the two tables: the first is sought from 3952 up, the
    // second from 3967 down. Block 3951 is still data, so a bad one is replaced from 4095.
    EXPECT_EQ(trial.Translate(3951), (SocketBlocks{3951, 4095, 3951, 3951}));
    EXPECT_EQ(trial.Translate(3952), (SocketBlocks{3952, 3953, 3952, 3952}));
    EXPECT_EQ(trial.Translate(3953), (SocketBlocks{3967, 3967, 3967, 3967}));
    EXPECT_THAT(trial.firmware.event_log,
                Contains("Device Total Blocks=4096, Reserved Area Blocks = 128"));
}

TEST(Lge25, APartWithoutRoomForTheTableFailsAlone)
{
    constexpr const char* NO_BLOCKS = "Not enough blocks for bad block table area 1976 on DUT3 \n";
    // Two of the eight blocks from 1976 to 1983 must be good. The page has room for 254 entries:
    // they start at byte 12 with 8 bytes each, and 12 + 254 * 8 = 2044, so one more would pass
    // 2048. The bad block 4095 takes no entry.
    ExpectVerdicts(RowOf(LGE25).On({.blocks = 4096, .max_bad = 300}),
                   {{BlockRun(1976, 6)},
                    {BlockRun(1976, 7), NO_BLOCKS},
                    {BlockRun(1976, 8), NO_BLOCKS},
                    {BlockRun(1, 254) + BlockList{4095}},
                    {BlockRun(1, 255), "Map table is too small for 255 blocks on DUT2 \n"},
                    {{0}, "0 block is bad block on DUT3 \n"}});
    ExpectVerdicts(
        RowOf(LGE25).On({.blocks = 2048, .max_bad = 80}),
        {{BlockRun(1, 64)}, {BlockRun(1, 65), "To many bad blocks on Skt3, need:66 blocks"}});
}

TEST(Lge14, TheImageMovesUpBehindTheTable)
{
    const SchemeJob job(RowOf(LGE14).Selecting({{1, 2}, {959, 960}}).WithBadBlocks({{}, {2}}),
                        PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    // Block 0 has the table, so image block n goes to n + 1. Where that block is bad, a
    // replacement from the top takes over, as 4095 does for image block 1 in socket 1.
    EXPECT_EQ(job.Placement(0), "0:* 2:1 3:2 960:959");
    EXPECT_EQ(job.Placement(1), "0:* 3:2 960:959 4095:1");
    EXPECT_EQ(job.At(0, 0).Hex(0, 13), "A6 A5 92 81 00 00 00 00 FF 0F 00 00 00");
    EXPECT_EQ(job.At(1, 0).Hex(4, 17), "01 00 00 00 FE 0F 00 00 02 00 00 00 FF 0F 00 00 00");
    // A page is four units of 528 bytes, each with 512 bytes of data followed by 16 spare bytes.
    // Equal data gives the same code in each unit.
    for (uint32_t unit = 0; unit < 2112; unit += 528) {
        EXPECT_TRUE(job.At(1, 0, 1).IsAll(0x00, unit, 512));
        EXPECT_EQ(job.At(1, 0, 1).Hex(unit + 512, 16),
                  "FF FF FF FF FF FF 83 5D 1B FB F9 E3 C5 0A D1 CA");
    }
}

// Entry 62 begins in the first sector and ends in the second.
TEST(Lge14, TheTableRunsOnAcrossTheSpareBytesOfEachSector)
{
    const StoredPage table = Trial(RowOf(LGE14), {{BlockRun(100, 70)}}).Page(0, 0);
    // Entries start at byte 12 with 8 bytes each, so entry 62 is at 508 and names block 100 + 62.
    // Its replacement would follow at 512, but spare bytes lie there, so it goes to 528.
    EXPECT_EQ(table.Le32(508), 162u);
    EXPECT_EQ(table.Le32(528), 4095u - 62);

    for (const uint32_t unit : {0, 528}) {
        const StoredPage words = StoredPage(table.Bytes(unit, 528)).Swapped();
        // The code has 10-bit symbols. Each of the first 518 bytes becomes one symbol, and the
        // last 10 bytes are 80 parity bits, which make 8 more.
        BlockList symbols(words.Bytes().begin(), words.Bytes().begin() + 518);
        const reference::BitStream parity = reference::MsbFirst(words.Bytes(518, 10));
        symbols.resize(526);
        // The first bit is the highest of its symbol: bit 13 goes into symbol 519, shifted by 9 -
        // 3 = 6.
        for (uint32_t bit = 0; bit < 80; ++bit)
            symbols[518 + bit / 10] |= parity[bit] << (9 - bit % 10);
        EXPECT_TRUE(reference::IsReedSolomonCodeword(symbols, 0x409, 1, 8));
    }
}

TEST(Lge14, TheFirstReservedBlockMustBeLeftToTheLastImageBlock)
{
    constexpr const char* NO_HOME = "No good block for image block 959 on Skt3";
    // There are 64 blocks from 960 to 1023, but image block 959 needs 960, which leaves 63 as
    // replacements.
    ExpectVerdicts(RowOf(LGE14).On({.blocks = 1024, .max_bad = 80}),
                   {{BlockRun(1, 63)},
                    {BlockRun(1, 64), NO_HOME},
                    {{960}, NO_HOME},
                    {{0}, "0 block is bad block on DUT3 \n"}});
}

TEST(Lge14, AJobWithoutTheLastImageBlockDoesNotNeedTheFirstReservedOne)
{
    // Without image block 959, block 960 is free to be the 64th replacement. In socket 1 the 64
    // blocks from 896 are bad, and the last of them, 959, gets 1023 - 63 = 960.
    const SchemeRow row = RowOf(LGE14).On({1024, 8, 2048, 64, 8, 80}).Selecting({{958, 958}});
    const SchemeJob job(row.WithBadBlocks({{960}, BlockRun(896, 64)}), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:* 959:958");
    EXPECT_EQ(job.Placement(1), "0:* 960:958");
}

TEST(Hyundai, TheLastTwoBlocksHaveTheTableInTheirFirstPage)
{
    SchemeRow row = RowOf(HYUNDAI).WithBadBlocks({{}, {2, 4093}, {4014, 4050}});
    row.blocks = {{0, 2}, {4093, 4094}};
    const SchemeJob job(row, PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(1), "0:0 1:1 4092:2 4094:4094 4095:*");
    EXPECT_EQ(job.At(0, 4094).Hex(0, 6), "81 7E 00 00 FF FF");
    // After the first number come pairs of a bad block and its replacement: 0x0FAE is 4014, which
    // gets 4093. Block 4050 is listed with 0 instead.
    EXPECT_EQ(job.At(2, 4094).Hex(2, 11), "01 00 AE 0F FD 0F D2 0F 00 00 FF");

    const StoredPage table = job.At(1, 4095);
    EXPECT_EQ(table.Bytes(), job.At(1, 4094).Bytes());
    EXPECT_EQ(table.Hex(0, 12), "81 7E 02 00 02 00 FC 0F FD 0F 00 00");
    EXPECT_TRUE(table.IsAll(0xFF, 12, 2042));
    EXPECT_EQ(table.Bytes(2054, 3),
              reference::Hamming(table.Bytes(0, 512), "~LP7..0 ~LP15..8 ~CP5..0 ~LP17..16"));
    EXPECT_TRUE(table.IsAll(0xFF, 2057, 55));
}

// Blocks 1002 to 1021 are reserved.
TEST(Hyundai, APartWhoseDataWouldLoseItsPlaceFailsAlone)
{
    constexpr const char* TOO_SMALL = "Reserved block array too small, need:20 blocks on DUT2 \n";
    // Nineteen bad data blocks use 1021 down to 1003. A bad 1002 then takes nothing away, and a
    // bad 1003 leaves 1002 for the last of them.
    ExpectVerdicts(RowOf(HYUNDAI).On({1024, 32, 512, 16, 8, 80}),
                   {{BlockRun(1, 19)},
                    {BlockRun(1, 19) + BlockList{1002}},
                    {BlockRun(1, 19) + BlockList{1003}},
                    {BlockRun(1, 20), TOO_SMALL},
                    {BlockRun(1, 18) + BlockList{1002, 1003}, TOO_SMALL},
                    {{1023}, "Not enough blocks for bad block table area 1023 on DUT3 \n"}});
}

TEST(Rba, DevicesWithoutRoomForTheLayoutAreRefused)
{
    const TestDevice little_spare = {.blocks = 4096, .spare_bytes = 32};
    ExpectRefusals({
        {RowOf(LGE22).On({3967}), 553, "RBA area exceeds device size."},
        {RowOf(LGE14).On(WithImageOf(1025, {1024})), 553, "Image blks exceed device blks"},
        {RowOf(LGE25).On(little_spare), 552},
        {RowOf(LGE14).On(little_spare), 552},
        {RowOf(HYUNDAI).On({3072}), 552},
    });
}

} // namespace
