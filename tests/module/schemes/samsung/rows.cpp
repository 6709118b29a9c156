// The rows of the Windows CE style and of PocketMory.
#include "tests/module/schemes/SchemeRow.h"

namespace {

Settings PocketMorySettings()
{
    const struct {
        uint32_t start, end, length;
    } partitions[] = {{0, 1, 1},   {2, 4, 1},   {5, 11, 4},      {12, 19, 4},
                      {20, 27, 4}, {28, 35, 8}, {36, 4095, 4060}};

    Settings settings;
    for (uint32_t number = 1; const auto& partition : partitions) {
        const std::string name = "PocketMory " + std::to_string(number++);
        settings[name + " Start"] = partition.start;
        settings[name + " End"] = partition.end;
        settings[name + " Length"] = partition.length;
        settings[name + " Option"] = 0;
    }
    return settings;
}

const SchemeRows ROWS = {
    {
        .id = 16,
        .name = "Samsung Windows CE style",
        .image = [](TestImage& image) { image.Put(0, 0, 2050, PageBytes(20, 0x5A)); },
        .bad_blocks = {{}, {1}, {2, 3, 4095}, {3, 4093}},
        .beyond_budget = BlockRun(100, 80),
        .streams = false,
    },
    {
        .id = 111,
        .name = "Samsung PocketMory Filesystem",
        .settings = PocketMorySettings(),
        .blocks = {{0, 0}, {2, 2}, {5, 8}, {12, 13}, {36, 36}, {4095, 4095}},
        .bad_blocks = {{}, {2, 6}, {13, 23, 36, 4095}, {2, 3, 12, 30, 2048}},
        .beyond_budget = {12, 28},
        .streams = false,
        .grow = [](SchemeRow& row) { row.blocks.back().first = row.filled.back().first = 36; },
    },
};

} // namespace
