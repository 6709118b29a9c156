// Reads a programmed part as the flash driver of a FlashFX Pro 3.0 or 4.1 target does: it finds the
// block map pages by their signature and takes everything else from them.
#pragma once

#include "tests/module/schemes/SchemeJob.h"

#include <map>

class FlashFxDriver {
public:
    // `area` is the blocks that FlashFX manages; block numbers below count from its first.
    FlashFxDriver(const SchemeSite& site, uint32_t socket, site::BlockRange area);
    FlashFxDriver(const SchemeSite& site, uint32_t socket)
        : FlashFxDriver(site, socket, {0, site.device.blocks - 1})
    {}

    // Copy 0 and copy 1 in the byte order of an 8-bit bus, and where they were found.
    std::vector<StoredPage> pages;
    BlockList copy_blocks;

    // What the map says, in ascending order.
    BlockList listed_as_bmp;
    BlockList listed_as_bad;
    std::map<uint32_t, uint32_t> replacements; // by bad block

    uint32_t BlockOf(uint32_t user_block) const;

private:
    void ReadMap(uint32_t blocks, uint32_t main_bytes);
};
