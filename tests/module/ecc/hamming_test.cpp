// The Hamming codes: known values, and every layout against parities counted bit by bit.
#include "module/ecc/HammingCodes.h"

#include "tests/module/ecc/Samples.h"
#include "tests/support/ReferenceCodes.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace ecc;
using namespace samples;

using Bytes = const uint8_t*;

std::string HexOf(uint32_t value)
{
    return Hex(Reversed(LowByteFirst<4>(value)));
}

const Data FIRST_BIT = With(Zeros(512), 0, 0x01);
const Data LAST_BIT = With(Zeros(512), 511, 0x80);

TEST(HammingCodes, GiveTheKnownValuesOfASector)
{
    EXPECT_EQ(Hex(EccGen3(Erased(512).data(), false)), "00 00 00");
    EXPECT_EQ(Hex(EccGen3(Erased(512).data(), true)), "FF FF FF");
    EXPECT_EQ(Hex(EccGen3(FIRST_BIT.data(), false)), "55 55 55");
    EXPECT_EQ(Hex(EccGen3(LAST_BIT.data(), true)), "55 55 55");
    EXPECT_EQ(Hex(make_ecc_512(FIRST_BIT.data())), "5A 55 55");
    EXPECT_EQ(Hex(make_ecc_512(LAST_BIT.data())), "A5 AA AA");
    EXPECT_EQ(make_ecc_512byte(Counting(512).data()), 0xFFFFFFu);
    EXPECT_EQ(make_ecc_512byte(FIRST_BIT.data()), 0xAAAAAAu);
    EXPECT_EQ(make_ecc_512byte(LAST_BIT.data()), 0x555555u);
    EXPECT_EQ(Hex(GetECCVal(FIRST_BIT.data())), "FF 0F 00 00");
    EXPECT_EQ(Hex(GetECCVal(LAST_BIT.data())), "00 00 FF 0F");
    EXPECT_EQ(Hex(ECC_Monahans_6BYTE(Erased(512).data(), 1)), "00 00 00 00 00 00");
    EXPECT_EQ(Hex(ECC_Monahans_6BYTE(FIRST_BIT.data(), 1)), "55 55 15 00 00 00");
    EXPECT_EQ(Hex(ECC_Monahans_6BYTE(FIRST_BIT.data(), 2)), "45 55 15 04 00 00");
    EXPECT_EQ(Hex(ECC_Monahans_2_3BByte(FIRST_BIT.data())), "AA A9 AB FF FF FF");
    EXPECT_EQ(NANDCalcSwEcc(FIRST_BIT.data()), 0xFFF000u);
    EXPECT_EQ(NANDCalcSwEcc(With(Zeros(512), 1, 0x01).data()), 0xFF7008u);
    EXPECT_EQ(Hex(Compute512_Xil(Erased(512).data())), "FF FF FF");
    EXPECT_EQ(Hex(Compute512_Xil(With(Erased(512), 511, 0xFE).data())), "07 80 FF");
}

TEST(HammingCodes, GiveTheKnownValuesOfHalfSectorsAndLess)
{
    const Data last_bit = With(Zeros(256), 255, 0x80);
    EXPECT_EQ(Hex(SmartMediaEcc21(FIRST_BIT.data())), "AA AA AB");
    EXPECT_EQ(Hex(SmartMediaEcc21(last_bit.data())), "55 55 57");
    EXPECT_EQ(Hex(SmartMediaEcc21(Joined({'a', 'b', 'c'}, Zeros(253)).data())), "FF FC C3");
    EXPECT_EQ(Hex(make_ecc_256_ECC2(Erased(256).data())), "7F F7 FF");
    EXPECT_EQ(Hex(make_ecc_256_ECC2(last_bit.data())), "7F F0 00");
    EXPECT_EQ(Hex(make_ecc_8_ECC2(Zeros(8).data())), "7F 7F");
    EXPECT_EQ(Hex(make_ecc_8_ECC2(With(Zeros(8), 7, 0x80).data())), "3F 40");
    EXPECT_EQ(make_ecc_3byte(Erased(3).data()), 0x3FFu);
    EXPECT_EQ(make_ecc_3byte(Data{1, 2, 3}.data()), 0x0FFu);
    EXPECT_EQ(DclEccGenerate(Erased(256).data(), 256), 0xFFFFFFFFu);
    EXPECT_EQ(Hex(OddEvenWords(FIRST_BIT.data(), 256)), "00 00 FF 07");
    EXPECT_EQ(tools_calculate_ecc(Data{0x12, 0x34, 0x56, 0x78}.data(), 4), 0x1A0006u);
    EXPECT_EQ(tools_calculate_ecc(With(Zeros(128), 5, 0x08).data(), 128), 0x1A1566u);
    EXPECT_EQ(NAND_m_Ecc1Calculate(FIRST_BIT.data()), 0xB000);
    EXPECT_EQ(NAND_m_Ecc1Calculate(last_bit.data()), 0x07FF);
}

TEST(HammingCodes, GarminCoversTheSpareBytesToo)
{
    EXPECT_EQ(GarminEcc(Erased(256).data(), Erased(6).data()), 0xFFFF);
    EXPECT_EQ(GarminEcc(FIRST_BIT.data(), Erased(6).data()), 0x3FFE);

    // The first and the last chunk of an empty table page.
    const Data first = Joined({'X', 'B', 'L', 'K', 'S'}, Zeros(251));
    const Data last = Joined(Joined(Zeros(216), Data{0x26, 0x32, 0xB9, 0xC7}), Erased(36));
    EXPECT_EQ(GarminEcc(first.data(), Erased(6).data()), 0xFFD2);
    EXPECT_EQ(GarminEcc(last.data(), Data{0xFF, 0xFF, 0x0C, 0x88, 0xE2, 0x0B}.data()), 0x9FA8);
}

TEST(HammingCodes, IceraGivesEachColumnItsOwnFourBits)
{
    EXPECT_EQ(mphalnand_ECCCalculate(With(Zeros(528), 527, 0x01).data(), 528), 0x20FDu);
    const uint32_t of_column[] = {0b1101, 0b0111, 0b1100, 0b1010, 0b0110, 0b1001, 0b0101, 0b0011};
    for (unsigned column = 0; column < 8; ++column)
        EXPECT_EQ(mphalnand_ECCCalculate(With(Zeros(4), 0, 1 << column).data(), 4),
                  of_column[column]);
}

TEST(HammingCodes, PutEveryParityInItsPlace)
{
    const struct {
        size_t size;
        std::function<std::string(Bytes)> code;
        const char* layout;
    } codes[] = {
        {512, [](Bytes d) { return Hex(EccGen3(d, false)); }, "LP7..0 LP15..8 CP5..0 LP17..16"},
        {512, [](Bytes d) { return Hex(EccGen3(d, true)); }, "~LP7..0 ~LP15..8 ~CP5..0 ~LP17..16"},
        {512, [](Bytes d) { return Hex(make_ecc_512(d)); },
         "LP7..4 LP2 LP3 LP0 LP1 LP15..8 CP5..0 LP17..16"},
        {256, [](Bytes d) { return Hex(SmartMediaEcc21(d)); }, "~LP15..0 ~CP5..0 1 1"},
        {512, [](Bytes d) { return HexOf(make_ecc_512byte(d)); },
         "0 0 0 0 0 0 0 0 ~LP1..0 ~CP5..0 ~LP17..2"},
        {3, [](Bytes d) { return Hex(Reversed(LowByteFirst<2>(make_ecc_3byte(d)))); },
         "0 0 0 0 0 0 ~LP1..0 ~CP5..0 ~LP3..2"},
        {512, [](Bytes d) { return Hex(GetECCVal(d)); },
         "LP8,6..0 CP4,2..0 0 0 0 0 LP16,14..10 LP9,7..1 CP5,3..1 0 0 0 0 LP17,15..11"},
        {256, [](Bytes d) { return Hex(make_ecc_256_ECC2(d)); },
         "0 ~LP14,12..2 ~LP0 ~CP4,2..0 0 ~LP15,13..11 ~LP9,7..1 ~CP5,3..1"},
        {8, [](Bytes d) { return Hex(make_ecc_8_ECC2(d)); },
         "0 ~LP6,4..0 ~CP4,2..0 0 1 ~LP5,3..1 ~CP5,3..1"},
        {300, [](Bytes d) { return HexOf(DclEccGenerate(d, 300)); }, "~LP25..0 ~CP5..0"},
        {512, [](Bytes d) { return Hex(DclSectorEcc(d)); }, "~LP15..0 ~CP5..0 1 1"},
        {512, [](Bytes d) { return HexOf(NANDCalcSwEcc(d)); },
         "0 0 0 0 0 0 0 0 LP16,14..0 CP4,2..0 LP17,15..1 CP5,3..1"},
        {512, [](Bytes d) { return Hex(OddEvenWords(d, 512)); },
         "LP9,7..1 CP5,3..1 0 0 0 0 LP17,15..11 LP8,6..0 CP4,2..0 0 0 0 0 LP16,14..10"},
        {512, [](Bytes d) { return Hex(ECC_GenM(d)); }, "~LP9..2 ~LP17..10 ~LP0 ~LP1 ~CP5..0"},
        {512, [](Bytes d) { return Hex(MakeECC(d, 1)); },
         "~LP11..4 ~CP1..0 ~LP17..12 ~LP3..0 ~CP5..2"},
        {512, [](Bytes d) { return Hex(MakeECC(d, 2)); },
         "~LP13..6 ~CP3..0 ~LP17..14 ~LP5..0 ~CP5..4"},
    };
    for (const auto& [size, code, layout] : codes) {
        for (unsigned seed = 0; seed < 24; ++seed) {
            const Data data = Noise(size, seed);
            ASSERT_EQ(code(data.data()), Hex(reference::Hamming(data, layout))) << layout;
        }
    }
}

TEST(HammingCodes, AtmelStyleCodesEachHalfWithItsPairsExchanged)
{
    for (unsigned seed = 0; seed < 8; ++seed) {
        const Data sector = Noise(512, seed);
        const Data swapped = GroupsReversed(sector, 2);
        const auto half = [&](size_t start) {
            return reference::Hamming({&swapped[start], 256}, "~LP15..0 ~CP5..0 1 1");
        };
        EXPECT_EQ(Hex(ECC_Monahans_2_3BByte(sector.data())), Hex(Joined(half(0), half(256))));
    }
}

// A tag at the head of an otherwise erased sector is coded without the sector being written out.
TEST(HammingCodes, FlashFXCodesAHeadAsTheErasedSectorThatItStarts)
{
    for (const size_t size : {0, 1, 6, 7, 511, 512}) {
        const Data head = Noise(size, static_cast<unsigned>(size));
        EXPECT_EQ(HexOf(NANDCalcSwEcc(head)),
                  HexOf(NANDCalcSwEcc(Joined(head, Erased(512 - size)).data())))
            << size << " bytes";
    }
}

// The code is linear, so single bits say everything: each sets, in its own stream's half of the
// code, the even parities of its clear address bits and the odd parities of the set ones.
TEST(HammingCodes, MonahansKeepsEvenAndOddDataLinesApart)
{
    for (unsigned bit = 0; bit < 4096; bit += 37) {
        const unsigned address = bit / 2;
        const uint32_t stream_code = address << 11 | (~address & 0x7FF);
        uint64_t expected = 0;
        for (unsigned m = 0; m < 22; ++m)
            expected |= uint64_t{stream_code >> m & 1} << (2 * m + bit % 2);

        const Data sector = With(Zeros(512), bit / 8, 1 << bit % 8);
        EXPECT_EQ(ECC_Monahans_6BYTE(sector.data(), 1), LowByteFirst<6>(expected));
        EXPECT_EQ(ECC_Monahans_6BYTE(GroupsReversed(sector, 2).data(), 2),
                  LowByteFirst<6>(expected));
    }
}

} // namespace
