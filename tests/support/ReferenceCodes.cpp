// The checkers: every parity is counted bit by bit, every codeword is evaluated at its roots.
#include "tests/support/ReferenceCodes.h"

#include <bit>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

namespace reference {
namespace {

// n / 2 picks a bit of the byte's index and n % 2 the value it must have. LP5 counts the ones in
// bytes whose index has bit 2 set, LP4 in those where it is clear.
bool LineParity(ByteView data, int n)
{
    int ones = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if ((i >> n / 2 & 1) == n % 2u)
            ones += std::popcount(data[i]);
    }
    return ones % 2;
}

// n must be 0 to 5, as it indexes the masks. CP0 covers bits 0, 2, 4 and 6 of every byte, CP1 the
// other four.
bool ColumnParity(ByteView data, int n)
{
    constexpr unsigned MASKS[] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    int ones = 0;
    for (uint8_t byte : data)
        ones += std::popcount(byte & MASKS[n]);
    return ones % 2;
}

// A complemented term recurses without its ~, then flips the whole range: ~LP15..0 gives 16
// inverted bits, LP15 first.
BitStream BitsOfTerm(ByteView data, const std::string& term)
{
    if (term == "0" || term == "1")
        return {term == "1"};
    if (term.starts_with('~')) {
        BitStream bits = BitsOfTerm(data, term.substr(1));
        bits.flip();
        return bits;
    }
    char kind = 0;
    int first = 0;
    // The number ends at the first character that is no digit, so "LP17,15..1" yields L and 17.
    if (std::sscanf(term.c_str(), "%cP%d", &kind, &first) != 2 || (kind != 'L' && kind != 'C'))
        throw std::invalid_argument("no parity: " + term);
    const size_t dots = term.find("..");
    const int last = dots == term.npos ? first : std::stoi(term.substr(dots + 2));
    // A comma just sets the step; the number after it is not read. LP17,15..1 runs 17, 15 and so
    // on down to 1, which makes nine bits.
    const int step = term.find(',') == term.npos ? 1 : 2;

    BitStream bits;
    for (int n = first; n >= last; n -= step)
        bits.push_back(kind == 'L' ? LineParity(data, n) : ColumnParity(data, n));
    return bits;
}

// Whether the polynomial is 0 at alpha^exponent. Horner's rule: times alpha is a shift.
template <typename Coefficients>
bool HasRoot(const Coefficients& coefficients, size_t count, uint32_t field, unsigned exponent)
{
    // The field's highest term, 0x200 for 0x211. When a shift reaches it, XOR with the field
    // clears it and keeps the value within the field.
    const uint32_t overflow = std::bit_floor(field);
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        for (unsigned shift = 0; shift < exponent; ++shift)
            value = value << 1 ^ (value << 1 & overflow ? field : 0);
        value ^= coefficients.at(i);
    }
    return value == 0;
}

} // namespace

std::vector<uint8_t> Hamming(ByteView data, std::string_view layout)
{
    std::vector<uint8_t> bytes;
    size_t count = 0;
    std::istringstream terms{std::string(layout)};
    for (std::string term; terms >> term;) {
        for (bool bit : BitsOfTerm(data, term)) {
            // Each eighth bit opens a byte, and later bits push earlier ones up, so the first
            // written ends as the highest.
            if (count++ % 8 == 0)
                bytes.push_back(0);
            bytes.back() = bytes.back() << 1 | bit;
        }
    }
    // "~LP15..0 ~CP5..0 1 1" has 16 + 6 + 2 = 24 bits, or three bytes; a layout that stops inside
    // a byte is refused.
    if (count % 8 != 0)
        throw std::invalid_argument("not whole bytes: " + std::string(layout));
    return bytes;
}

BitStream MsbFirst(ByteView bytes)
{
    BitStream bits;
    for (size_t i = 0; i < 8 * bytes.size(); ++i)
        bits.push_back(bytes[i / 8] & 0x80 >> i % 8);
    return bits;
}

BitStream LsbFirst(ByteView bytes)
{
    BitStream bits;
    for (size_t i = 0; i < 8 * bytes.size(); ++i)
        bits.push_back(bytes[i / 8] & 1 << i % 8);
    return bits;
}

// With t = 4 the exponents 1, 3, 5 and 7 are tried. The stream needs at least `length` bits, or
// at() throws.
bool IsBchCodeword(const BitStream& bits, size_t length, uint32_t field, unsigned t)
{
    // The square of a root of a binary polynomial is a root too: the odd powers suffice.
    for (unsigned exponent = 1; exponent < 2 * t; exponent += 2) {
        if (!HasRoot(bits, length, field, exponent))
            return false;
    }
    return true;
}

std::vector<uint32_t> Symbols(const BitStream& bits, unsigned width)
{
    // Rounded up, so that 10 bits of width 9 take two symbols.
    std::vector<uint32_t> symbols((bits.size() + width - 1) / width);
    for (size_t i = 0; i < bits.size(); ++i)
        symbols[i / width] |= bits[i] << i % width;
    return symbols;
}

bool IsReedSolomonCodeword(const std::vector<uint32_t>& symbols, uint32_t field,
                           unsigned first_exponent, unsigned roots)
{
    for (unsigned i = 0; i < roots; ++i) {
        if (!HasRoot(symbols, symbols.size(), field, first_exponent + i))
            return false;
    }
    return true;
}

bool IsNfcSectorIntact(ByteView sector)
{
    constexpr size_t COVERED_BITS = 8 * 519;
    constexpr size_t PADDING_BITS = 6;
    // Complemented, a sector of FFh bytes becomes all zeros, which is a codeword, so a blank
    // sector passes.
    BitStream bits = LsbFirst(sector.first(528));
    bits.flip();
    // 4152 covered bits and 6 of padding fill 462 symbols of 9 bits, so the remaining 72 bits
    // start on a symbol boundary as 8 symbols. Inserting after the flip keeps the padding zero.
    bits.insert(bits.begin() + COVERED_BITS, PADDING_BITS, false);
    return IsReedSolomonCodeword(Symbols(bits, 9), 0x211, 1, 8);
}

uint32_t ReflectedCrc(ByteView data, uint32_t polynomial, uint32_t start)
{
    uint32_t crc = start;
    for (bool bit : LsbFirst(data))
        crc = crc >> 1 ^ ((crc & 1) != bit ? polynomial : 0);
    return crc;
}

uint32_t MsbFirstCrc(ByteView data, uint32_t polynomial, uint32_t start)
{
    uint32_t crc = start;
    // The bit about to be shifted out is compared with the data bit; the polynomial is applied
    // where they differ.
    for (bool bit : MsbFirst(data))
        crc = crc << 1 ^ (crc >> 31 != bit ? polynomial : 0);
    return crc;
}

} // namespace reference
