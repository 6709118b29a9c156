// The CRCs that the targets check their tables and headers with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ecc {

// Carries a reflected CRC-32 (polynomial 0xEDB88320) on from `start`, complementing nothing. UBI
// starts from CRC32_START.
constexpr uint32_t CRC32_START = 0xFFFFFFFF;
uint32_t crc32(uint32_t start, const uint8_t* data, size_t size);

// The CRC-32 of Ethernet and zlib.
inline uint32_t StandardCrc32(const uint8_t* data, size_t size)
{
    return ~crc32(CRC32_START, data, size);
}

// CRC-16/MCRF4XX: reflected, polynomial 0x8408, from 0xFFFF, not complemented.
uint16_t Crc16Mcrf4xx(const uint8_t* data, size_t size);

// PalmOne: the complemented remainder by 0x04C11DB7, MSB first, of at least 4 bytes of which the
// first 4 are complemented. Unlike a standard CRC it appends no zeros to the message.
uint32_t calc_crc(const uint8_t* data, size_t size);

// ZIMG, over little-endian 32-bit words; 0xFFFFFFFF unless `size` makes one or more whole words.
// The loader shifts like a reflected CRC but looks up the MSB-first table: no standard CRC, and it
// must stay so.
uint32_t crc32word(const uint8_t* data, size_t size);

} // namespace ecc
