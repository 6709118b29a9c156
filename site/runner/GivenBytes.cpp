/*
 * Keeps a keyed digest of each stretch read from a file, so that a later pass can tell whether the
 * file still gives the same bytes without holding a copy of them. Note files the first digest of a
 * stretch under its offset and length, and GivenAgain reads each stretch afresh and compares. Both
 * hash under the key set at construction, since digests made under different keys cannot be
 * compared.
 */
#include "site/runner/GivenBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <vector>

namespace site {
namespace {

uint64_t LittleEndianWord(const uint8_t* bytes)
{
    uint64_t word = 0;
    // Copied rather than cast, since the bytes may lie at any alignment.
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

struct SipState {
    explicit SipState(const DigestKey& key)
        : v0(0x736f6d6570736575 ^ key[0]), v1(0x646f72616e646f6d ^ key[1]),
          v2(0x6c7967656e657261 ^ key[0]), v3(0x7465646279746573 ^ key[1])
    {}

    void Round()
    {
        v0 += v1;
        v1 = std::rotl(v1, 13) ^ v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = std::rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = std::rotl(v1, 17) ^ v2;
        v2 = std::rotl(v2, 32);
    }

    // Two rounds for each word of the message.
    void Take(uint64_t word)
    {
        v3 ^= word;
        Round();
        Round();
        v0 ^= word;
    }

    uint64_t v0, v1, v2, v3;
};

} // namespace

uint64_t SipHash(const DigestKey& key, std::span<const uint8_t> bytes)
{
    SipState state(key);
    // Of 11 bytes, the loop takes 8; the other 3 fill bits 0 to 23 of the last word, below the
    // length in bits 56 to 63.
    const size_t whole = bytes.size() & ~size_t{7};
    for (size_t at = 0; at < whole; at += 8)
        state.Take(LittleEndianWord(&bytes[at]));
    // The last word holds the bytes left over and, in its top byte, the length.
    uint64_t last = static_cast<uint64_t>(bytes.size()) << 56;
    for (size_t at = whole; at < bytes.size(); ++at)
        last |= static_cast<uint64_t>(bytes[at]) << (8 * (at - whole));
    state.Take(last);
    state.v2 ^= 0xFF;
    for (int round = 0; round < 4; ++round)
        state.Round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

// From the kernel's source of randomness, as std::random_device draws it on Linux.
GivenBytes::GivenBytes()
{
    std::random_device random;
    // Each draw gives 32 bits, so a word takes two.
    for (uint64_t& word : m_key)
        word = static_cast<uint64_t>(random()) << 32 | random();
}

void GivenBytes::Note(uint64_t offset, std::span<const uint8_t> given)
{
    const uint64_t digest = SipHash(m_key, given);
    // An earlier digest stays in place, so later reads are held against the first. The same offset
    // with another length is an entry of its own.
    const auto [kept, first] = m_digests.try_emplace({offset, given.size()}, digest);
    m_differed |= !first && kept->second != digest;
}

bool GivenBytes::GivenAgain(const Reader& read) const
{
    // Two reads of one stretch already disagreed, so no fresh read could match both.
    if (m_differed)
        return false;
    std::vector<uint8_t> bytes;
    for (const auto& [range, digest] : m_digests) {
        bytes.resize(range.second);
        read(range.first, bytes);
        if (SipHash(m_key, bytes) != digest)
            return false;
    }
    return true;
}

} // namespace site
