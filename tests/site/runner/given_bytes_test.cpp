// What an image gave the parts, kept as keyed digests where its times cannot show a change.
#include "site/runner/GivenBytes.h"

#include <numeric>
#include <vector>

#include <gmock/gmock.h>

using namespace testing;

namespace {

// The key and the messages of the algorithm's published test vectors: bytes 0, 1, 2, ... in turn.
constexpr site::DigestKey KEY = {0x0706050403020100, 0x0f0e0d0c0b0a0908};

std::vector<uint8_t> Counting(size_t length)
{
    std::vector<uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

// Its authors' vectors: the empty message, whole words, and a last word that is partly the message.
TEST(GivenBytes, TheDigestIsSipHash24)
{
    const struct {
        size_t length;
        uint64_t digest;
    } VECTORS[] = {
        {0, 0x726fdb47dd0e0e31}, {1, 0x74f839c593dc67fd},  {7, 0xab0200f58b01d137},
        {8, 0x93f5f5799a932462}, {15, 0xa129ca6149be45e5},
    };
    for (const auto& vector : VECTORS)
        EXPECT_EQ(site::SipHash(KEY, Counting(vector.length)), vector.digest) << vector.length;
}

// Reads of a file of 16 bytes, as the job makes them: two of one range, one past its end.
TEST(GivenBytes, EachReadMustGiveAgainWhatItGaveEachTime)
{
    const std::vector<uint8_t> file = Counting(16);
    const auto reader = [](std::vector<uint8_t> now) {
        return [now](uint64_t offset, std::span<uint8_t> out) {
            for (size_t at = 0; at < out.size(); ++at)
                out[at] = offset + at < now.size() ? now[offset + at] : 0xFF;
        };
    };
    const auto given = [&](uint64_t offset, size_t length) {
        std::vector<uint8_t> out(length);
        reader(file)(offset, out);
        return out;
    };
    std::vector<uint8_t> changed = file;
    changed[5] ^= 1;
    std::vector<uint8_t> longer = file;
    longer.push_back(0x00); // where the parts were given blank

    const struct {
        const char* name;
        std::vector<uint8_t> again_gave; // of bytes 4 to 7, read a second time during the job
        std::vector<uint8_t> now;
        bool same;
    } CASES[] = {
        {"as it was", given(4, 4), file, true},
        {"a byte changed since", given(4, 4), changed, false},
        {"grown where the parts were given blank", given(4, 4), longer, false},
        {"the same range read other bytes during the job", {4, 5, 6, 8}, file, false},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        site::GivenBytes kept;
        kept.Note(4, given(4, 4));
        kept.Note(0, given(0, 16));
        kept.Note(12, given(12, 8));
        kept.Note(4, test.again_gave);

        EXPECT_EQ(kept.GivenAgain(reader(test.now)), test.same);
    }
}

} // namespace
