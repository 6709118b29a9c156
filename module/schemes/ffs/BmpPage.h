// The block map page (BMP) of FlashFX Pro 3.0 and 4.1, which tells the target's flash driver what
// each block of the reserved area is used for. Fields are little-endian; P marks odd parity in the
// field's top bit.
//
//    0  8  DB C0 95 77 7A 5C F7 2C
//    8  4  first block of the reserved area, P
//   12  2  block size, P
//   14  2  0x0000 in copy 0, 0xFFFF in copy 1
//   16  4  as at 8
//   20  2  as at 12
//   22  2  page size: 512, or 2048 for every larger page
//   26  2  blocks in the reserved area, P
//   28  2  as at 26
//   32     the map, to the end of the main area: 32-bit entries, from the device's top block down
#pragma once

#include "module/bbm/Fields.h"

#include <bit>

constexpr uint32_t BMP_COPIES = 2;
constexpr uint32_t BMP_HEADER_BYTES = 32;

// The entries of the map.
constexpr uint32_t BMP_ENTRY_FREE = 0xFFFFFFFF; // also whatever lies below the reserved area
constexpr uint32_t BMP_ENTRY_BAD = 0x7FFFFFFE;
constexpr uint32_t BMP_ENTRY_BMP = 0x7FFFFFFF;
constexpr uint32_t BMP_ENTRY_REPLACES = 0x80000000; // plus the bad block

using BmpMap = std::span<uint32_t>;

constexpr uint32_t BmpMapEntries(uint32_t main_bytes)
{
    return (main_bytes - BMP_HEADER_BYTES) / sizeof(uint32_t);
}

// What the driver reserves of a volume.
constexpr uint32_t BmpUsualReserve(uint32_t blocks)
{
    constexpr uint32_t RESERVED_PER_1024_BLOCKS = 24;
    return blocks * RESERVED_PER_1024_BLOCKS / 1024;
}

// Without their parity bits.
struct BmpHeader {
    uint32_t rba_start = 0;
    uint32_t block_size = 0; // its parity covers all 32 bits, though only 16 are stored
    uint16_t rba_blocks = 0;
};

// The logarithm of a block's main-area bytes from 32 KB to 2 MB; any other size stands for itself.
uint32_t BmpBlockSizeCode(uint32_t block_bytes);

// The value with an odd number of one-bits, bit BIT making up the count.
template <unsigned BIT, typename T>
constexpr T InsertParityBit(T value)
{
    static_assert(BIT < 8 * sizeof(T), "parity bit location invalid");
    constexpr T PARITY = T{1} << BIT;
    const T rest = value & ~PARITY;
    return std::popcount(rest) % 2 == 0 ? rest | PARITY : rest;
}

// Into an erased main area, in the byte order of an 8-bit bus.
void WriteBmp(Bytes main, const BmpHeader& header, uint32_t copy, BmpMap map);
