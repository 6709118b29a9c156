// The codes against public libraries: zlib for CRC-32, libfec for Reed-Solomon.
#include "module/ecc/Crc.h"
#include "module/ecc/ReedSolomonCodes.h"

#include "tests/module/ecc/Samples.h"
#include "tests/support/ReferenceCodes.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <zlib.h>
extern "C" {
#include <fec.h>
}

namespace {

using namespace reference;
using namespace samples;

using SymbolList = std::vector<uint32_t>;

// The parity symbols, highest first.
SymbolList LibfecParity(SymbolList message, int bits, int field, int first_exponent, int roots)
{
    const int unused = (1 << bits) - 1 - roots - message.size();
    void* codec = init_rs_int(bits, field, first_exponent, 1, roots, unused);
    SymbolList parity(roots);
    encode_rs_int(codec, message.data(), parity.data());
    free_rs_int(codec);
    return parity;
}

BitStream Complemented(BitStream bits)
{
    bits.flip();
    return bits;
}

template <typename Sequence>
Sequence Backwards(Sequence sequence)
{
    std::reverse(sequence.begin(), sequence.end());
    return sequence;
}

TEST(Libraries, ZlibHasTheSameCrc32)
{
    const Data data = Noise(3001);
    EXPECT_EQ(ecc::StandardCrc32(data.data(), data.size()), crc32(0, data.data(), data.size()));
}

TEST(Libraries, LibfecHasTheSameImxParity)
{
    const Data data = Noise(519);
    EXPECT_EQ(Symbols(Complemented(LsbFirst(ecc::calc_ecc(data.data()))), 9),
              LibfecParity(Symbols(Complemented(LsbFirst(data)), 9), 9, 0x211, 1, 8));
}

TEST(Libraries, LibfecHasTheSameTenByteParities)
{
    const Data sector = Noise(512);
    EXPECT_EQ(Backwards(Symbols(LsbFirst(ecc::MixedStyleRsEcc(sector.data())), 10)),
              LibfecParity(Symbols(LsbFirst(sector), 8), 10, 0x409, 1, 8));

    const Data unit = Noise(518);
    const Data high_first = GroupsReversed(Joined({}, ecc::WordRsEcc(unit.data())), 2);
    EXPECT_EQ(Backwards(Symbols(Backwards(MsbFirst(high_first)), 10)),
              LibfecParity(Symbols(LsbFirst(GroupsReversed(unit, 2)), 8), 10, 0x409, 1, 8));
}

TEST(Libraries, LibfecHasTheSamePantechParity)
{
    Data out(528);
    ecc::shm_gen_ecc520(Noise(520).data(), out.data());

    SymbolList message = Symbols(MsbFirst({out.data(), 520}), 8);
    for (uint32_t& symbol : message)
        symbol <<= 2;
    const BitStream code = MsbFirst({&out[520], 8});
    EXPECT_EQ(Symbols({code.begin() + 4, code.end()}, 10), LibfecParity(message, 10, 0x409, 0, 6));
}

} // namespace
