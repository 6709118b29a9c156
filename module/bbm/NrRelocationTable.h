// The table from which a boot ROM learns where bad blocks were relocated to. It starts the last
// page of block 0, as little-endian 16-bit fields:
//
//   0       "NR"
//   2       n, the number of entries
//   4 + 4j  the j-th bad block, ascending
//   6 + 4j  its replacement; FFFF for a block that has none
//
// The entries that are not in use read FF. On a 16-bit bus each field is one bus word.
#pragma once

#include "module/bbm/Fields.h"

class NrRelocationTable {
public:
    static constexpr uint16_t NO_REPLACEMENT = 0xFFFF;

    static constexpr uint64_t BytesFor(uint32_t entries)
    {
        return HEADER_BYTES + uint64_t{ENTRY_BYTES} * entries;
    }

    // Starts an empty table on a blank page.
    NrRelocationTable(Bytes page, bool wide_bus);

    void Add(uint32_t bad_block, uint32_t replacement);

private:
    static constexpr uint32_t HEADER_BYTES = 4;
    static constexpr uint32_t ENTRY_BYTES = 4;

    void PutField(uint32_t offset, uint32_t value);

    Bytes m_page;
    bool m_wide_bus = false;
    uint32_t m_entries = 0;
};
