// The rows of the schemes that write a FlashFX block map page.
#include "tests/module/schemes/SchemeRow.h"

namespace {

SchemeRow BmpRow(uint32_t id, const char* name)
{
    return {.id = id,
            .name = name,
            .blocks = {{0, 3}, {4088, 4095}},
            .filled = {{0, 3}},
            .bad_blocks = {{}, {1}, {2, 3, 4095}, {3, 4091, 4094}},
            .streams = false};
}

// 256 blocks of which 250 to 255 are reserved: room for the map pages and four bad blocks.
SchemeRow OnASmallPart(SchemeRow row, const char* variant, uint32_t bus_width)
{
    row.variant = variant;
    row.device = {.blocks = 256, .pages_per_block = 16, .bus_width = bus_width, .max_bad = 10};
    row.blocks = {{0, 3}, {250, 255}};
    row.bad_blocks = {{}, {1}, {2, 3, 255}, {3, 251, 254}};
    row.beyond_budget = {1, 2, 3, 4, 5};
    return row;
}

const SchemeRow FLASHFX_30 = BmpRow(76, "Datalight FlashFX Pro 3.0");
const SchemeRow FLASHFX_41 = BmpRow(210, "Datalight FlashFX Pro 4.1");
const SchemeRow MARVELL = BmpRow(142, "FlashFX Pro 3.0 with MarvelECC");

// On-chip ECC makes the algorithm leave the stream engine unused.
SchemeRow OmapRow()
{
    SchemeRow row = BmpRow(212, "FlashFX Pro 4.1 with OMAP").With({{"OMAP ECC Block Cnt", 2}});
    row.streams = true;
    return row;
}

const SchemeRows ROWS = {
    FLASHFX_30,
    OnASmallPart(FLASHFX_30, "small", 8),
    FLASHFX_41,
    OnASmallPart(FLASHFX_41, "small_x16", 16),
    OmapRow(),
    MARVELL,
    OnASmallPart(MARVELL, "small_x16", 16),
    {
        .id = 141,
        .name = "TI X-Loader and FFX3.0",
        .settings = {{"TI Partition: 1st Image Code Size (blocks)", 2},
                     {"TI Partition: 2nd Image Start Block", 4},
                     {"TI Partition: 2nd Image Code Size (blocks)", 2},
                     {"TI Partition: FS Image Start Block", 8}},
        .blocks = {{0, 9}},
        .bad_blocks = {{}, {1}, {3, 5, 9, 4095}, {1, 2, 5, 6, 4094}},
        .beyond_budget = {5, 6, 7},
        .streams = false,
    },
};

} // namespace
