// The skip schemes that write nothing of their own.
#include "tests/module/schemes/SchemeRow.h"

namespace {

const SchemeRows ROWS = {
    {.id = 192, .name = "Skip With Monahans ECC", .beyond_budget = {0}},
    {.id = 23, .name = "Thales Navigation Skip", .beyond_budget = {0}},
    {.id = 150, .name = "Magellan Navigation large blocks", .beyond_budget = {0}},
    {.id = 60,
     .name = "Skip with Specail Bad Block Mark",
     .settings = {{"Bad Block Marker Offset", 2}},
     .beyond_budget = {0}},
    // The algorithm marks this scheme's bad blocks again.
    {.id = 88,
     .name = "Skip_Inventec",
     .blocks = {{9, 12}},
     .bad_blocks = {{}, {10}, {11, 12}, {12, 19}},
     .beyond_budget = {9},
     .touches_bad_blocks = true},
    // The last block has no room on a part that has failed for its many bad blocks.
    {.id = 242,
     .name = "Skip With ReedSolomonECC",
     .blocks = {{0, 2}, {4016, 4016}},
     .beyond_budget = {0}},
    // Nor has it here, on a part that has failed for its last zone.
    {.id = 21,
     .name = "1000 Logical Block Skip",
     .blocks = {{1000, 1001}, {4000, 4000}},
     .bad_blocks = {{}, {1000}, {5, 1024}, {3072, 4000}},
     .beyond_budget = BlockRun(3072, 30)},
    {.id = 209, .name = "Block 0 Only", .beyond_budget = {0}},
    {.id = 228, .name = "SKIP OMAP4FX7500", .beyond_budget = {0}},
    {.id = 254, .name = "Skip with Check image ECC", .own_block = SchemeRow::Own::FIRST_BLOCK},
    {.id = 107,
     .name = "Skip Bad Blocks within PrivateArea",
     .settings = {{"Blocks of Private Area", 3}},
     .beyond_budget = {0},
     .grow =
         [](SchemeRow& row) {
             row = row.With({{"Blocks of Private Area", 4016}});
         }},
    {.id = 98, .name = "Skip Bad Blocks for MLC", .beyond_budget = {0}, .streams = false},
    {.id = 138, .name = "Skip bad blocks MLC2", .beyond_budget = {0}, .streams = false},
    {.id = 186, .name = "Skip bad blocks MLC5", .beyond_budget = {0}, .streams = false},
    {.id = 139,
     .name = "Skip bad blocks MLC3",
     .filled = {{0, 2}},
     .beyond_budget = {0},
     .streams = false},
    {.id = 127,
     .name = "PAN No Map style",
     .bad_blocks = {{}, {1}, {2, 3}, {3, 511}},
     .beyond_budget = BlockRun(1000, 33)},
    {.id = 169,
     .name = "PAN No Map Config style",
     .settings = {{"# of Allowable Bad Blocks in Boot Area", 2}},
     .bad_blocks = {{}, {1}, {2, 3, 512}, {3, 511}},
     .beyond_budget = {1, 100, 511}},
    {.id = 140, .name = "BBM_ReadBack", .blocks = {{0, 4}}, .has_budget = false, .streams = false},
};

} // namespace
