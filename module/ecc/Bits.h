// What the codes are made of: short byte strings, and the ways to turn them round.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ecc {

constexpr size_t SECTOR_BYTES = 512;
constexpr size_t HALF_SECTOR_BYTES = SECTOR_BYTES / 2;
constexpr size_t SECTOR_SPARE_BYTES = 16;

// What an erased cell reads.
constexpr uint8_t ERASED = 0xFF;

// The bytes of a code, in the order in which they are stored.
template <size_t N>
using Code = std::array<uint8_t, N>;

// Which bit of a byte comes first in a stream of bits.
enum class BitOrder { MSB_FIRST, LSB_FIRST };

constexpr uint32_t LowBits(unsigned count)
{
    return (1u << count) - 1;
}

// The lowest `count` bits of the value, mirrored.
constexpr uint32_t ReverseBits(uint32_t value, unsigned count)
{
    uint32_t mirrored = 0;
    for (unsigned bit = 0; bit < count; ++bit)
        mirrored = mirrored << 1 | (value >> bit & 1);
    return mirrored;
}

// Bit k of `even` goes to bit 2k, bit k of `odd` to bit 2k + 1.
constexpr uint64_t InterleaveBits(uint32_t even, uint32_t odd)
{
    uint64_t both = 0;
    for (unsigned bit = 32; bit-- > 0;)
        both = both << 2 | (odd >> bit & 1) << 1 | (even >> bit & 1);
    return both;
}

template <size_t N>
constexpr Code<N> LowByteFirst(uint64_t value)
{
    Code<N> code{};
    for (size_t i = 0; i < N; ++i)
        code[i] = static_cast<uint8_t>(value >> 8 * i);
    return code;
}

template <size_t N>
constexpr Code<N> Reversed(const Code<N>& code)
{
    Code<N> reversed{};
    for (size_t i = 0; i < N; ++i)
        reversed[i] = code[N - 1 - i];
    return reversed;
}

} // namespace ecc
