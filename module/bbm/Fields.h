// The fields of on-flash formats, in a stated byte order. Whatever would reach outside the buffer
// raises 553 instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

constexpr uint8_t ERASED_BYTE = 0xFF;

// A value that is too wide for its field keeps its low bits.
void PutU8(Bytes buffer, size_t offset, uint32_t value);
void PutLe16(Bytes buffer, size_t offset, uint32_t value);
void PutLe32(Bytes buffer, size_t offset, uint32_t value);
void PutBe16(Bytes buffer, size_t offset, uint32_t value);
void PutBe32(Bytes buffer, size_t offset, uint32_t value);
void PutBytes(Bytes buffer, size_t offset, ConstBytes bytes);
void PutText(Bytes buffer, size_t offset, std::string_view text); // without a terminator

uint8_t GetU8(ConstBytes buffer, size_t offset);
uint16_t GetLe16(ConstBytes buffer, size_t offset);
uint32_t GetLe32(ConstBytes buffer, size_t offset);
uint32_t GetBe32(ConstBytes buffer, size_t offset);
bool HasText(ConstBytes buffer, size_t offset, std::string_view text);

Bytes Slice(Bytes buffer, size_t offset, size_t size);
ConstBytes ConstSlice(ConstBytes buffer, size_t offset, size_t size);

void FillBytes(Bytes buffer, uint8_t value = ERASED_BYTE);
bool IsBlank(ConstBytes bytes);
// The sum of the little-endian 32-bit words.
uint32_t SumOfLe32(ConstBytes words);

// Exchanges the two bytes of every 16-bit word.
void SwapBytePairs(Bytes buffer);
