// The partition table in the LPCB of GBBM 2.2 and XSR targets, and the settings that it is made of:
// "Partition 1 ID", "Partition 1 Attribute", "Partition 1 Start", "Partition 1 Length", and so on.
//
//   0         8   signature
//   8         4   version, 0x00011000
//   12        4   number of entries
//   16 + 16i  16  ID, attribute, start, length
//
// All fields are little-endian. The entries are only handed on: they move no block.
#pragma once

#include "module/bbm/BadBlockMgr.h"

class GbbmPartitions {
public:
    static constexpr std::string_view XSR_SIGNATURE = "XSRPARTI";

    explicit GbbmPartitions(const BadBlockMgr& scheme) : m_scheme(scheme) {}

    // As many as "NumOfPartEntry" says.
    void ReadCounted();
    // Up to the first missing setting. `trace` shows each partition on the debug console.
    void ReadUntilMissing(bool trace = false);
    // Whether starts and lengths are given in blocks or in bytes.
    void ReadUnit();

    void Write(Bytes sector, std::string_view signature = XSR_SIGNATURE) const;

private:
    static constexpr uint32_t MAX_ENTRIES = 31; // one sector

    struct Entry {
        uint32_t id = 0;
        uint32_t attribute = 0;
        uint32_t start = 0;
        uint32_t length = 0;
    };

    std::optional<Entry> ReadEntry(uint32_t index, bool required) const;
    void PostEndOfList(uint32_t count) const;

    const BadBlockMgr& m_scheme;
    Entry m_entries[MAX_ENTRIES];
    uint32_t m_partition_num = 0;
    uint32_t m_units_per_block = 1;
};
