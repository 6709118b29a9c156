// The skip schemes that tell the target about the bad blocks in a table of their own.
#include "tests/module/schemes/SchemeRow.h"

namespace {

// The signature, and sixteen records that name block 0 but for the first, which names block 3.
auto Mx31TemplateIn(uint32_t block)
{
    PageBytes head(1024, 0x00);
    head[0] = head[1] = 0xB1;
    head[2] = 0x0D;
    head[3] = 0x40;
    head[96 + 8] = 3;
    return [block, head](TestImage& image) { image.Put(block, 0, 0, head); };
}

const SchemeRows ROWS = {
    {.id = 225,
     .name = "Boot Rom",
     .settings = {{"RBA area: Number of blocks", 4}},
     .bad_blocks = {{}, {1}, {2, 3}, {3, 4095}},
     .beyond_budget = BlockRun(1, 5),
     .streams = false},
    // Block 4015 has no room on a part that has failed for its many bad blocks.
    {.id = 53,
     .name = "Techsonic Mode4 style",
     .blocks = {{0, 1}, {4015, 4016}},
     .beyond_budget = {0},
     .streams = false},
    {.id = 72,
     .name = "Techsonic Mode5 style",
     .blocks = {{0, 2}},
     .beyond_budget = {0},
     .streams = false},
    {.id = 39, .name = "Skip PalmOne", .beyond_budget = {1, 2, 3}, .streams = false},
    {.id = 247, .name = "Skip BBT", .beyond_budget = {0}, .streams = false},
    // The marker pages carry a bad-block mark.
    {.id = 238,
     .name = "MTK Android Nand Writer 6516",
     .settings = {{"Check BB Marker In DataFile", 0}},
     .blocks = {{0, 1}, {4015, 4016}},
     .filled = {{0, 1}, {4015, 4015}},
     .beyond_budget = BlockRun(100, 80),
     .streams = false,
     .own_block = SchemeRow::Own::LAST_BLOCK},
    {.id = 179, .name = "Skip with BBT_ECC", .beyond_budget = {0}, .streams = false},
    // It selects all its data blocks itself, so the device is small.
    {.id = 134,
     .name = "Skip_MX31",
     .device = {.blocks = 12, .max_bad = 4},
     .filled = {{0, 3}, {8, 11}},
     .image = Mx31TemplateIn(8),
     .bad_blocks = {{}, {1}, {2, 3, 11}, {3, 9}},
     .beyond_budget = {0},
     .streams = false,
     .grow =
         [](SchemeRow& row) {
             row.device = TestDevice::FullSize();
             row.blocks = {{0, 4095}};
             row.filled = {{0, 3839}};
             row.image = Mx31TemplateIn(4092);
         }},
};

} // namespace
