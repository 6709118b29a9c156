// The Reed-Solomon codes: known values, and the i.MX code against its roots.
#include "module/ecc/ReedSolomonCodes.h"

#include "tests/module/ecc/Samples.h"
#include "tests/support/ReferenceCodes.h"

#include <gtest/gtest.h>

namespace {

using namespace ecc;
using namespace samples;

TEST(ReedSolomonCodes, ImxGivesTheKnownValues)
{
    const Data main_table = Joined(Erased(512), Data{'B', 'b', 't', '0', 0x01, 0xFF, 0xFF});
    const Data mirror = Joined(Erased(512), Data{'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF});
    EXPECT_EQ(Hex(calc_ecc(main_table.data())), "C8 7C A1 AC F5 D9 62 B7 EB");
    EXPECT_EQ(Hex(calc_ecc(mirror.data())), "C8 2B 8B C6 30 9A EB 9B 35");
    EXPECT_EQ(Hex(calc_ecc(Zeros(519).data())), "0F BD B0 78 C0 40 41 B5 28");
    EXPECT_EQ(Hex(calc_ecc(Erased(519).data())), Hex(Erased(9)));
}

TEST(ReedSolomonCodes, AnImxSectorIsIntactUntilABitFlips)
{
    const Data data = Noise(519);
    const Data sector = Joined(data, calc_ecc(data.data()));
    EXPECT_TRUE(reference::IsNfcSectorIntact(sector));
    for (size_t byte : {0, 518, 527})
        EXPECT_FALSE(reference::IsNfcSectorIntact(With(sector, byte, sector[byte] ^ 0x80)));
}

TEST(ReedSolomonCodes, TenByteCodesGiveTheKnownValues)
{
    EXPECT_EQ(Hex(MixedStyleRsEcc(Erased(512).data())), "3F 27 56 F5 29 D8 61 D9 9D 14");
    EXPECT_EQ(Hex(MixedStyleRsEcc(With(Erased(512), 0, 0xFC).data())),
              "DB E7 BD 62 62 64 6D AA 1B 80");
    EXPECT_EQ(Hex(WordRsEcc(Joined(Zeros(512), Erased(6)).data())),
              "83 5D 1B FB F9 E3 C5 0A D1 CA");
}

TEST(ReedSolomonCodes, PantechReversesEachWordAndAppendsTheCode)
{
    const struct {
        Data unit;
        const char* code;
    } cases[] = {
        {Erased(520), "0A DD C5 F4 61 41 F2 CB"},
        {Counting(520), "06 DF 47 63 80 20 F7 41"},
    };
    for (const auto& [unit, code] : cases) {
        Data out(528);
        shm_gen_ecc520(unit.data(), out.data());
        EXPECT_EQ(Hex(out), Hex(GroupsReversed(unit, 4)) + " " + code);

        // The same unit, with its last 8 bytes kept apart from the sector.
        const Data tail(unit.end() - 8, unit.end());
        Data apart(528);
        shm_gen_ecc520(unit.data(), tail.data(), apart.data());
        EXPECT_EQ(Hex(apart), Hex(GroupsReversed(unit, 4)) + " " + code);
    }
}

} // namespace
