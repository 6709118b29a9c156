// The BCH codes: known values, and that data and parity together have the generator's roots.
#include "module/ecc/BchCodes.h"

#include "module/ecc/BCH.h"
#include "tests/module/ecc/Samples.h"
#include "tests/support/ReferenceCodes.h"

#include <gtest/gtest.h>

namespace {

using namespace ecc;
using namespace reference;
using namespace samples;

Data BchEcc(const Data& data, int ecc_len, int t)
{
    Data parity(ecc_len);
    EXPECT_EQ(bch_ecc(data.data(), data.size(), parity.data(), ecc_len, t), 0);
    return parity;
}

TEST(BchCodes, Strength8GivesTheKnownValuesInItsThreeBitOrders)
{
    const Data erased = Erased(512);
    const Data counting = Counting(512);
    EXPECT_EQ(Hex(BchEcc(erased, 13, 8)), "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A");
    EXPECT_EQ(Hex(BchEcc(counting, 13, 8)), "A9 BC EB B1 E1 4D 24 2B BE 41 46 B3 D4");
    EXPECT_EQ(Hex(Ecc_13B_BCH(erased.data(), erased.data())),
              "C5 27 B4 B1 FF F9 D5 AA 7B F6 F9 83 43");
    EXPECT_EQ(Hex(Ecc_13B_BCH(counting.data(), counting.data())),
              "F9 DB D9 A4 E5 D6 9D 20 FA 7B 68 AE 2D");
    EXPECT_EQ(Hex(ReflectedBch8(erased.data())), "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52");
    EXPECT_EQ(Hex(ReflectedBch8(counting.data())), "08 50 22 66 9C E0 21 A0 6D CD 6C 79 36");
}

TEST(BchCodes, Strength4GivesTheKnownValues)
{
    EXPECT_EQ(Hex(enc_reg(Erased(512).data())), "D7 EC 33 C6 69 53 80");
    EXPECT_EQ(Hex(BCH_4bits_m13(Erased(512).data())), "E6 AB A8 AE 6F 98 90 00");
    EXPECT_EQ(Hex(BCH_4bits_m13(With(Zeros(512), 0, 1).data())), "EA BA 31 43 83 23 00 00");
    EXPECT_EQ(Hex(CalculateParity(With(Zeros(528), 0, 1).data(), 528)), "08 20 D4 B9 FA 70 06 00");
    EXPECT_EQ(Hex(CalculateParity(With(Zeros(520), 0, 1).data(), 520)), "DE 20 47 36 1E D4 0F 00");
    EXPECT_EQ(Hex(CalculateECC(Counting(512).data())), "A1 41 AB 99 7A B0 FF");
}

// A record at the head of an otherwise erased sector is coded without the sector being written out.
TEST(BchCodes, PocketMoryCodesAHeadAsTheErasedSectorThatItStarts)
{
    for (const size_t size : {0, 1, 44, 84, 511, 512}) {
        const Data head = Noise(size, static_cast<unsigned>(size));
        EXPECT_EQ(Hex(enc_reg(head)), Hex(enc_reg(Joined(head, Erased(512 - size)).data())))
            << size << " bytes";
    }
}

TEST(BchCodes, MediaTekLeavesTheBitsBehindItsParityAlone)
{
    Data sector = Erased(528);
    make_ecc_512_4bit_v31(sector.data());
    EXPECT_EQ(Hex(std::span(sector).last(8)), "26 20 98 1B 87 6E FC FF");

    sector = With(With(Noise(528), 526, 0x5F), 527, 0x12);
    make_ecc_512_4bit_v31(sector.data());
    EXPECT_TRUE(IsBchCodeword(LsbFirst(sector), 4212, 0x201B, 4));
    EXPECT_EQ(sector[526] >> 4, 0x5);
    EXPECT_EQ(sector[527], 0x12);
}

TEST(BchCodes, BroadcomFillsTheEndOfEachSpareChunkAndTakesTheRestAsErased)
{
    Data spare = Zeros(32);
    CalculateSpareData(Joined(Erased(512), Zeros(512)).data(), 1024, spare.data());
    EXPECT_EQ(Hex(spare), "00 00 00 00 00 00 00 00 00 5A 5C A9 0D 3F 49 C0 "
                          "00 00 00 00 00 00 00 00 00 EE 94 23 4B A3 78 19");
}

TEST(BchCodes, SgTablePageHasEachKilobyteFollowedByItsCode)
{
    const Data first_bit = With(Zeros(1024), 0, 0x01);
    Data page = Joined(Joined(Erased(1024), first_bit), Noise(64));
    GenEccReConstruct(page.data());

    EXPECT_EQ(Hex({&page[0], 1024}), Hex(Erased(1024)));
    EXPECT_EQ(Hex({&page[1024], 32}), "4E 58 0C 7D 69 8F 04 46 3C 7C C2 8E 2A 3E E1 BA "
                                      "EF 92 DD EC E5 65 8C C8 8E F1 65 C0 03 33 D9 00");
    EXPECT_EQ(Hex({&page[1056], 1024}), Hex(first_bit));
    EXPECT_EQ(Hex({&page[2080], 32}), "D3 E8 14 87 BB 91 0D CA 44 84 46 93 7F 42 23 CF "
                                      "30 B7 66 35 2E AE 94 59 93 12 AE 40 04 55 6B 01");
}

TEST(BchCodes, DataAndParityMakeACodewordUntilABitFlips)
{
    constexpr BCH STRENGTH_30(GaloisField(0x402B), 30);
    const Data sector = Noise(512);
    const Data kilobyte = Noise(1024);
    const Data unit = Noise(2080);
    const struct {
        BitStream bits;
        size_t length;
        uint32_t field;
        unsigned t;
    } words[] = {
        {LsbFirst(Joined(unit, Reversed(CalBootRomEcc(unit.data())))), 16880, 0x8003, 16},
        {MsbFirst(Joined(sector, BchEcc(sector, 7, 4))), 4152, 0x201B, 4},
        {MsbFirst(Joined(sector, BchEcc(sector, 13, 8))), 4200, 0x201B, 8},
        {MsbFirst(Joined(sector, BchEcc(sector, 20, 12))), 4256, 0x201B, 12},
        {MsbFirst(Joined(sector, enc_reg(sector.data()))), 4149, 0x201B, 4},
        {MsbFirst(Joined(sector, BCH_4bits_m13(sector.data()))), 4148, 0x2E91, 4},
        {LsbFirst(Joined(sector, CalculateParity(sector.data(), 512))), 4148, 0x25AF, 4},
        {MsbFirst(Joined(Joined(sector, Erased(9)), CalculateECC(sector.data()))), 4224, 0x5803, 4},
        {LsbFirst(Joined(kilobyte, Ecc_bch_1kIn_Out32Byte(kilobyte.data()))), 8444, 0x402B, 18},
        {LsbFirst(Joined(kilobyte,
                         BchParity<53>(STRENGTH_30, kilobyte.data(), 1024, BitOrder::LSB_FIRST))),
         8612, 0x402B, 30},
    };
    for (auto [bits, length, field, t] : words) {
        EXPECT_TRUE(IsBchCodeword(bits, length, field, t)) << length << " bits, t = " << t;
        bits[length - 1].flip();
        EXPECT_FALSE(IsBchCodeword(bits, length, field, t)) << length << " bits, t = " << t;
    }
}

TEST(BchCodes, ParityThatIsNotWholeBytesFollowsFourZeroBits)
{
    EXPECT_LT(BchEcc(Noise(512), 7, 4)[0], 0x10);
    EXPECT_LT(BchEcc(Noise(512), 20, 12)[0], 0x10);
}

TEST(BchCodes, AnUnsupportedLengthOrStrengthIsRefusedAndNothingIsWritten)
{
    const struct {
        int data_len, ecc_len, t;
    } calls[] = {{511, 13, 8}, {513, 13, 8}, {512, 13, 4},
                 {512, 10, 6}, {512, 0, 0},  {-1, -500, 8}};
    for (const auto& [data_len, ecc_len, t] : calls) {
        Data parity = Erased(20);
        EXPECT_EQ(bch_ecc(Noise(513).data(), data_len, parity.data(), ecc_len, t), -1);
        EXPECT_EQ(parity, Erased(20));
    }
}

} // namespace
