// The sizes of the pages that targets know, and the sectors into which their controllers cut them.
#pragma once

#include "module/bbm/Fields.h"
#include "module/ecc/Bits.h"

constexpr uint32_t SECTOR_BYTES = ecc::SECTOR_BYTES;
constexpr uint32_t SECTOR_SPARE_BYTES = ecc::SECTOR_SPARE_BYTES;
// Where a controller stores each sector with its spare bytes right behind it.
constexpr uint32_t STORED_SECTOR_BYTES = SECTOR_BYTES + SECTOR_SPARE_BYTES;

constexpr uint32_t SMALL_MAIN_BYTES = SECTOR_BYTES;
constexpr uint32_t SMALL_PAGE_MARK = 5; // the spare word of its factory mark

constexpr uint32_t LARGE_PAGE_SECTORS = 4;
constexpr uint32_t LARGE_MAIN_BYTES = LARGE_PAGE_SECTORS * SECTOR_BYTES;
constexpr uint32_t LARGE_SPARE_BYTES = LARGE_PAGE_SECTORS * SECTOR_SPARE_BYTES;
constexpr uint32_t LARGE_PAGE_BYTES = LARGE_MAIN_BYTES + LARGE_SPARE_BYTES;

// For the targets that tell pages apart by the main area's bus words, whatever the bus.
constexpr uint32_t SMALL_PAGE_WORDS = 512;
constexpr uint32_t LARGE_PAGE_WORDS = 2048;

constexpr uint32_t DivideRoundingUp(uint32_t value, uint32_t divisor)
{
    return value / divisor + (value % divisor != 0);
}

inline Bytes Sector(Bytes main, uint32_t number)
{
    return Slice(main, size_t{number} * SECTOR_BYTES, SECTOR_BYTES);
}

inline Bytes StoredSector(Bytes page, uint32_t number)
{
    return Slice(page, size_t{number} * STORED_SECTOR_BYTES, STORED_SECTOR_BYTES);
}
