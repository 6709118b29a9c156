// Slow checkers written straight from the definitions of the codes. They share nothing with
// module/ecc, so a test can judge a generated page with them as the target would.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace reference {

using ByteView = std::span<const uint8_t>;

// The Hamming parities of the data in a layout that is spelt out, most significant bit first, with
// the terms LPn, CPn, 0 and 1; ranges such as LP7..0; and ranges of every second parity, such as
// LP17,15..1. A ~ before a term complements it. The result is the bytes, in the order written:
//   Hamming(half_sector, "~LP15..0 ~CP5..0 1 1")
std::vector<uint8_t> Hamming(ByteView data, std::string_view layout);

using BitStream = std::vector<bool>;
BitStream MsbFirst(ByteView bytes);
BitStream LsbFirst(ByteView bytes);

// Whether alpha^1 to alpha^2t are roots of the first `length` bits, the first bit being the highest
// coefficient. The field is named by its primitive polynomial, such as 0x201B.
bool IsBchCodeword(const BitStream& bits, size_t length, uint32_t field, unsigned t);

// Cuts a stream into symbols, each from its lowest bit; the last is filled up with zeros.
std::vector<uint32_t> Symbols(const BitStream& bits, unsigned width);

// Whether `roots` powers of alpha, from alpha^first_exponent on, are roots of the symbols, the
// first symbol being the highest coefficient.
bool IsReedSolomonCodeword(const std::vector<uint32_t>& symbols, uint32_t field,
                           unsigned first_exponent, unsigned roots);

// Whether an i.MX25 or i.MX35 controller reads these 528 bytes without finding an error.
bool IsNfcSectorIntact(ByteView sector);

// A CRC's register after the data, complemented nowhere. The reflected one is as wide as its
// polynomial, which is given reflected; the other has 32 bits.
uint32_t ReflectedCrc(ByteView data, uint32_t polynomial, uint32_t start);
uint32_t MsbFirstCrc(ByteView data, uint32_t polynomial, uint32_t start);

} // namespace reference
