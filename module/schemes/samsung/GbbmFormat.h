// What the control blocks of a GBBM2 target hold. All fields are little-endian.
//
//   header sector                                   map sector
//   0   8  "ULOCKPCH" or "LOCKPCHD"                 0       2  FE FC
//   8   2  1                                        2       2  1 (0 in XSR's locked map)
//   10  2  another control block, or this one       4 + 4k  2  a bad block
//   12  8  0                                        6 + 4k  2  its replacement's place in the RBA
//
// The driver writes every sector twice. So a 2048-byte page has two halves, each of them one sector
// and its 16-byte spare chunk, and a copy of both.
#pragma once

#include "module/bbm/Sectors.h"

#include <optional>

namespace gbbm {

constexpr std::string_view UPCB_SIGNATURE = "ULOCKPCH";
constexpr std::string_view LPCB_SIGNATURE = "LOCKPCHD";

void PutHeader(Bytes page, std::string_view signature, uint32_t named_block);

constexpr uint32_t MAP_SECTOR_ENTRIES = 127;

// A map of one or more sectors, each with its own head.
class MapWriter {
public:
    MapWriter(Bytes sectors, uint16_t version);
    void Add(uint32_t bad_block, uint32_t rba_index);

private:
    Bytes m_sectors;
    uint32_t m_entries = 0;
};

// Spare areas. Those of generated sectors have this byte among erased ones.
constexpr uint8_t SECTOR_MARK = 0xFE;
constexpr size_t CHUNK_CODE_OFFSET = 8;

// FF FF FF FF FF FE, in an erased chunk.
void MarkChunk(Bytes chunk);

// A 512-byte page: [page number, 3 bytes] FE FF FF, the sector's plain Hamming code, 00 00.
void PutSmallPageSpare(Bytes spare, const uint8_t* sector, std::optional<uint32_t> page_number);

// Of a large page, by the number of its first sector.
enum Half : uint32_t { FIRST_HALF = 0, SECOND_HALF = 2 };

Bytes Chunk(Bytes large_page, uint32_t number);

} // namespace gbbm
