// A region of a MediaTek FDM 5.0 file system, as the image describes it. Its image blocks are:
//
//     headBlks blocks    the header and the region table; never programmed
//     map blocks         the mapping table; their number is each scheme's own rule
//     DataBlknum blocks  the data; data block j belongs on the block of table entry j
//
// The header is 12 little-endian words, and the table follows at once, a word for each entry. Both
// run on through the spare areas. The entries from RvdBlkStartAddr on are the reserve, from which a
// bad block is replaced by one of its own group.
//
// The schemes read the bytes, and exchange those of each word on a 16-bit bus.
#pragma once

#include "module/bbm/Fields.h"

struct Fdm5Entry {
    static constexpr uint32_t BYTES = 4;
    static constexpr uint32_t MAX_GROUPS = 256; // that an entry can name

    static Fdm5Entry Parse(uint32_t word) { return {word / MAX_GROUPS, word % MAX_GROUPS}; }

    uint32_t block = 0;
    uint32_t group = 0;
};

struct Fdm5Region {
    static constexpr uint32_t HEADER_BYTES = 48;

    static Fdm5Region Parse(uint32_t first_block, ConstBytes header);

    // Counted from the start of the region's first image block.
    static uint64_t EntryOffset(uint32_t index)
    {
        return HEADER_BYTES + uint64_t{index} * Fdm5Entry::BYTES;
    }

    // The header's counts agree, and the region has blocks, all of them within the device.
    bool IsSound(uint32_t map_blocks, uint32_t device_blocks) const;
    // An entry that can be chosen names a group of the region and a block of the device. The
    // others may hold anything, so a search must test an entry's group before it uses the block.
    bool IsSoundEntry(uint32_t index, Fdm5Entry entry, uint32_t device_blocks) const;

    // Image blocks. They do not wrap in a sound region.
    uint32_t MapBlock() const { return first_block + headBlks; }
    uint32_t DataBlock(uint32_t map_blocks) const { return MapBlock() + map_blocks; }
    uint32_t End(uint32_t map_blocks) const { return DataBlock(map_blocks) + DataBlknum; }

    uint32_t first_block = 0;
    uint32_t headBlks = 0;
    uint32_t GroupNum = 0;
    uint32_t PhysicalBlkNum = 0; // entries of the region table
    uint32_t DataBlknum = 0;
    uint32_t RvdBlkStartAddr = 0;
    uint32_t RvdBlkStartLogAddr = 0;
    uint32_t mapping_table_size = 0; // in main-area bytes
};
