// What an image gave the parts, where its times cannot show a change.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <utility>

namespace site {

// A key of 128 bits, as two words, each taken from its bytes as a little-endian number.
using DigestKey = std::array<uint64_t, 2>;

// SipHash-2-4: a digest of 64 bits that nobody who lacks the key can steer to a value.
uint64_t SipHash(const DigestKey& key, std::span<const uint8_t> bytes);

// What each read of a file gave, kept as a digest of its bytes under a key that the job draws for
// itself: a program that writes the file, and may read what the job read, cannot make other bytes
// of the same digest, since it does not know the key.
class GivenBytes {
public:
    GivenBytes();
    explicit GivenBytes(const DigestKey& key) : m_key(key) {}

    // What one read gave, padding and all. A read of the same bytes again that gives others is a
    // change, which GivenAgain answers.
    void Note(uint64_t offset, std::span<const uint8_t> given);

    // Whether every read gives now what it gave, and gave the same each time: `read` fills the
    // bytes from an offset as the file holds them now. Each read is made once, however often the
    // job made it.
    using Reader = std::function<void(uint64_t offset, std::span<uint8_t> out)>;
    bool GivenAgain(const Reader& read) const;

private:
    DigestKey m_key;
    std::map<std::pair<uint64_t, size_t>, uint64_t> m_digests; // by offset and length
    bool m_differed = false;
};

} // namespace site
