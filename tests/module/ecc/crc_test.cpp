// The CRCs: known values, and the tables against a register shifted bit by bit.
#include "module/ecc/Crc.h"

#include "tests/module/ecc/Samples.h"
#include "tests/support/ReferenceCodes.h"

#include <gtest/gtest.h>

namespace {

using namespace ecc;
using namespace samples;

const uint8_t* Ascii(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

uint32_t WordCrc(const Data& data)
{
    return crc32word(data.data(), data.size());
}

TEST(Crc, GivesTheKnownValues)
{
    EXPECT_EQ(StandardCrc32(Ascii("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(Crc16Mcrf4xx(Ascii("123456789"), 9), 0x6F91);
    EXPECT_EQ(crc32(0x9F34AB5A, Ascii("abc"), 3), 0xC709A2BEu);
    EXPECT_EQ(calc_crc(Ascii("abcdefgh"), 8), 0x582A5423u);
}

TEST(Crc, ZimgTakesWholeLittleEndianWords)
{
    EXPECT_EQ(WordCrc(Zeros(8)), 0x4B90B035u);
    EXPECT_EQ(WordCrc(With(Zeros(8), 0, 1)), 0xBDDDAD5Cu);
    EXPECT_EQ(WordCrc({0, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}), 0xE729840Fu);
    EXPECT_EQ(WordCrc({0x78, 0x56, 0x34, 0x12}), 0x12345678u);
    EXPECT_EQ(WordCrc(Zeros(6)), 0xFFFFFFFFu);
    EXPECT_EQ(WordCrc({}), 0xFFFFFFFFu);
}

TEST(Crc, AgreesWithABitwiseRegister)
{
    const Data page = Noise(2048);
    EXPECT_EQ(crc32(0x1234, page.data(), 2048), reference::ReflectedCrc(page, 0xEDB88320, 0x1234));
    EXPECT_EQ(Crc16Mcrf4xx(page.data(), 2048), reference::ReflectedCrc(page, 0x8408, 0xFFFF));

    // With four zero bytes behind the data, PalmOne's is the usual MSB-first CRC.
    EXPECT_EQ(calc_crc(Joined(page, Zeros(4)).data(), 2052),
              ~reference::MsbFirstCrc(page, 0x04C11DB7, 0xFFFFFFFF));
}

} // namespace
