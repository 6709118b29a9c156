// The Icera schemes, and the two MediaTek schemes that read nothing from the image.
#include "tests/module/schemes/SchemeRow.h"

namespace {

constexpr uint32_t BLOCK = 64 * 2048;

// A header block, a boot block, and the first block of each of two partitions.
SchemeRow Icera(uint32_t id, const char* name)
{
    return {
        .id = id,
        .name = name,
        .settings = {{"ICERA: Filesystem 1st Partition Blocks", 2},
                     {"ICERA: Filesystem 2nd Partition Start Block", 20}},
        .blocks = {{3, 4}, {16, 16}, {20, 20}},
        .bad_blocks = {{}, {4, 6}, {16, 17}, {5, 20, 4095}},
        .beyond_budget = {16, 17, 19},
        .streams = false,
    };
}

const SchemeRows ROWS = {
    Icera(152, "BBM ICERA"),
    Icera(240, "BBM ICERA 4bit ECC"),
    {
        .id = 213,
        .name = "MTK_MTD_MP",
        .settings = {{"Partition 0 Physical Start", 0},
                     {"Partition 0 Data Size", 2 * BLOCK},
                     {"Partition 1 Physical Start", 8 * BLOCK},
                     {"Partition 1 Data Size", 2 * BLOCK}},
        .grow = [](SchemeRow& row) { row.settings["Partition 1 Data Size"] = 3900 * BLOCK; },
    },
    {
        .id = 148,
        .name = "WSP NAND Training",
        .settings = {{"Bad Block Table Size", 6}, {"Bit Mask Table Size", 512}},
        .blocks = {{0, 2}},
        .filled = {{0, 2}, {4094, 4095}},
        .bad_blocks = {{}, {1, 4088}, {2, 3, 4095}, {9, 4094}},
        .beyond_budget = BlockRun(1, 7),
        .streams = false,
    },
};

} // namespace
