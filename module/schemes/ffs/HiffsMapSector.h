// The sector that tells a HiFFS driver what each block of the reserved area is used for. Fields are
// little-endian.
//
//     0    4  0E C7 B3 5D
//     4    4  sequence number
//     8    4  the sector's page within its map block
//    12  480  120 entries, from the bottom of the reserved area up; erased past its end
//   492   16  0
//   508    4  the sum of the 32-bit words before it
#pragma once

#include "module/bbm/Fields.h"

constexpr uint32_t HIFFS_SECTOR_ENTRIES = 120;

// Any other entry is the bad block that the reserved block replaces.
constexpr uint32_t HIFFS_ENTRY_FREE = 0x00FFFFFF;
constexpr uint32_t HIFFS_ENTRY_BAD = 0x00FFFFF9;
constexpr uint32_t HIFFS_ENTRY_MAP = 0x00FFFFFC;

// Writes the page's share of the whole map to the start of an erased page.
void WriteHiffsMapSector(Bytes page, uint32_t sequence, uint32_t page_index,
                         std::span<const uint32_t> map);
