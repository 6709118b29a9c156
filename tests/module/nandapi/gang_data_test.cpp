// Pages written and compared by the processor's own cycles.
#include "tests/module/nandapi/DriverBench.h"

using namespace testing;

namespace {

// On a bus of each width.
class GangData : public TestWithParam<uint32_t> {
protected:
    bool Wide() const { return GetParam() == 16; }

    // A unit is one bus cycle: a byte on the narrow bus and a two-byte word on the wide one. The
    // same page therefore takes half as many units when Wide() holds.
    void Program(uint32_t page, const Page& contents, uint32_t units)
    {
        bench.OpenProgram(page);
        if (Wide())
            bench.driver.DataWriteBuff16(contents.data(), units);
        else
            bench.driver.DataWriteBuff8(contents.data(), units);
        bench.ConfirmProgram();
    }

    // Returns a mask with bit n set when socket index n differed from the expected page.
    uint16_t Compare(uint32_t page, const Page& expected, uint32_t units)
    {
        bench.OpenRead(page);
        return Wide() ? bench.driver.DataCompareBuff16(expected.data(), units)
                      : bench.driver.DataCompareBuff8(expected.data(), units);
    }

    DriverBench bench{STANDARD, 0, GetParam()};
    const Page data = TestPage(1);
};

INSTANTIATE_TEST_SUITE_P(, GangData, Values(8, 16), PrintToStringParamName());

TEST_P(GangData, APageGoesToFourPartsAndCompares)
{
    // Tying the pin mode to the width runs both modes without doubling the number of cases.
    bench.Start(/*legacy_pins=*/Wide());
    Program(2, data, bench.Units());
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        EXPECT_EQ(bench.Stored(socket, 2), data) << "socket index " << socket;
    EXPECT_EQ(Compare(2, data, bench.Units()), 0);

    // The two wrong bits sit in the first and last byte of the page. A full compare finds both,
    // 0b0101; one unit less misses the last byte and leaves 0b0001; no units at all find nothing.
    bench.Flip(0, 2, 0, 0x80);
    bench.Flip(2, 2, DriverBench::PAGE_BYTES - 1, 0x01);
    EXPECT_EQ(Compare(2, data, bench.Units()), 0b0101);
    EXPECT_EQ(Compare(2, data, bench.Units() - 1), 0b0001);
    EXPECT_EQ(Compare(2, data, 0), 0);
}

TEST_P(GangData, ABurstEndsWithItsLastUnit)
{
    bench.Start();
    // Seven units are 7 bytes on the narrow bus and 14 on the wide one.
    const Page seven_units(data.begin(), data.begin() + 7 * GetParam() / 8);
    Program(0, seven_units, 7);

    Page expected = seven_units;
    // Bytes that got no cycle must still read as erased, 0xFF. An extra write cycle at the end of
    // the burst would show here.
    expected.resize(DriverBench::PAGE_BYTES, 0xFF);
    EXPECT_EQ(bench.Stored(3, 0), expected);
}

TEST_P(GangData, EachSocketTakesAndComparesItsOwnUnits)
{
    bench.Start();
    bench.OpenProgram(0);
    // Four units are written, the first two with a value per socket and the last two with one
    // value for all. The reads below must take them in the same order, as each read moves on to
    // the next unit.
    bench.driver.PerSocketWrite({0x10, 0x21, 0x32, 0x43});
    bench.driver.PerSocketWrite({0x54, 0x65, 0x76, 0x87});
    bench.driver.GangWrite(0x98);
    bench.driver.GangWrite(0xA9);
    bench.ConfirmProgram();

    bench.OpenRead(0);
    EXPECT_EQ(bench.driver.PerSocketCompare({0x10, 0x21, 0x32, 0x43}), 0);
    // Only the second value is off, 0x64 against the 0x65 that was written, so only bit 1 is set.
    // ReadBack then gives what that socket really delivered.
    EXPECT_EQ(bench.driver.PerSocketCompare({0x54, 0x64, 0x76, 0x87}), 0b0010);
    EXPECT_EQ(bench.driver.ReadBack(1), 0x65);
    // GangRead takes no expected value of its own; it compares with what the compare register
    // holds.
    bench.fpga.Write16(reg::COMPARE, 0x98);
    EXPECT_EQ(bench.driver.GangRead(), 0);
    EXPECT_EQ(bench.driver.SingleSocketRead(), 0xA9);
}

TEST_P(GangData, CountingStopsWhereASocketPassesItsAllowance)
{
    // Errors are placed by unit, so the expected unit numbers are the same on both buses.
    const uint32_t unit = GetParam() / 8;
    bench.Start();
    bench.Preload(0, data);
    bench.Flip(1, 0, 5 * unit, 0b1);
    bench.Flip(1, 0, 9 * unit, 0b111);
    bench.Flip(1, 0, 20 * unit, 0xFF);
    bench.Flip(3, 0, 9 * unit + unit - 1, 0b11);

    // The sevens are markers that show which entries the driver writes. It fills in every count,
    // but a first_fail entry only for a socket that fails.
    uint32_t first_fail[] = {7, 7, 7, 7};
    int32_t counts[] = {7, 7, 7, 7};
    bench.OpenRead(0);
    if (Wide()) {
        EXPECT_EQ(bench.driver.DataCompareBuff16(data.data(), 1056, 2, first_fail), 0b0010);
    } else {
        EXPECT_EQ(bench.driver.DataCompareBuff8(data.data(), 2112, 2, first_fail, counts), 0b0010);
        EXPECT_THAT(counts, ElementsAre(0, 4, 0, 2));
    }
    // With 2 bits allowed, socket index 1 has 1 after unit 5 and 1 + 3 = 4 at unit 9, where it
    // fails; the eight bits of unit 20 are no longer counted. The entry holds the count in its top
    // byte and the unit below. Socket index 3 has exactly 2 bits, which is still within the
    // allowance.
    EXPECT_THAT(first_fail, ElementsAre(7, 4 << 24 | 9, 7, 7));
}

TEST(GangData8, TheUpperByteCountsForNothing)
{
    DriverBench bench(STANDARD, 0, 16);
    bench.Start();
    // A word is stored with its upper byte first, so the lower bytes are 0x12 and 0x35. The upper
    // bytes 0xFF and 0x01 match nothing expected and must not matter.
    bench.Preload(0, {0xFF, 0x12, 0x01, 0x35});
    const uint8_t expected[] = {0x12, 0x34};

    bench.OpenRead(0);
    EXPECT_EQ(bench.driver.DataCompareBuff8(expected, 1, 0, nullptr, nullptr), 0);
    // This call goes on with the second word, where 0x35 differs from 0x34 in every socket.
    EXPECT_EQ(bench.driver.DataCompareBuff8(expected + 1, 1, 0, nullptr, nullptr), 0b1111);
}

} // namespace
