// The skip schemes with partitions or regions.
#include "tests/module/schemes/skip/LayoutSettings.h"

namespace {

const Settings HARDWARE_ECC_OFF = {{"Hardware ECC", 0}};
const std::vector<Partition> TWO_SMALL = {{0, 5, 2}, {8, 12, 2}};
const std::vector<Partition> TWO_LARGE = {{0, 99, 90}, {100, 3999, 3740}};
const BadBlockPatterns IN_BOTH_PARTITIONS = {{}, {1}, {8, 9}, {2, 9, 4094}};
const BadBlockPatterns NEAR_THE_TABLES = {{}, {1, 4095}, {8, 4094}, {9, 4093, 4094, 4095}};

auto GrowTo(Settings settings)
{
    return [settings](SchemeRow& row) { row = row.With(settings); };
}

// Two addresses in group 0's first table, and one in block 79.
void PutVoicemateTables(TestImage& image)
{
    image.Put(2572, 0, 0, PageBytes{0x00, 0x04, 0x00, 0x10, 0x14, 0x20, 0x01, 0x00});
    image.Put(79, 0, 0, PageBytes{0x00, 0xA2, 0x00, 0x20});
}

const SchemeRows ROWS = {
    {.id = 66,
     .name = "Skip with Partition style",
     .settings = PagePartitions(TWO_SMALL),
     .blocks = {{0, 12}},
     .bad_blocks = IN_BOTH_PARTITIONS,
     .beyond_budget = BlockRun(8, 4),
     .grow = GrowTo(PagePartitions(TWO_LARGE))},
    {.id = 120,
     .name = "Skip with Partition style",
     .settings = PagePartitions({{0, 3, 1}, {8, 12, 2}}),
     .blocks = {{0, 3}, {8, 12}},
     .bad_blocks = IN_BOTH_PARTITIONS,
     .beyond_budget = {1, 3},
     .streams = false,
     .grow = GrowTo(PagePartitions({{0, 3, 1}, {4, 3999, 3836}}))},
    {.id = 183,
     .name = "Skip in Partitions with Table",
     .settings = {{"SPWT:Table Partition Block Number", 3824}, {"SPWT:Free Block Numer", 208}},
     .blocks = {{64, 65}, {112, 112}},
     .bad_blocks = {{}, {64}, {70, 75}, {65, 66, 113}},
     .streams = false},
    {.id = 203,
     .name = "Mixed style Multiple Partition",
     .settings = {{"Phoenix FileSystem Partition Length", 2}},
     .blocks = {{0, 5}},
     .bad_blocks = {{}, {1, 2}, {8}, {3, 7, 9}},
     .beyond_budget = BlockRun(2, 5),
     .grow = [](SchemeRow& row) { row = row.Without("Phoenix FileSystem Partition Length"); }},
    {.id = 267,
     .name = "Skip Avaya",
     .settings = AvayaPartitions(10, 1),
     .blocks = {{0, 1}, {11, 11}},
     .bad_blocks = {{}, {1}, {5}, {12, 90}},
     .streams = false,
     .grow = GrowTo(AvayaPartitions(426, 426))},
    {.id = 118,
     .name = "Pantech Bad Block Management",
     .settings = PantechSizes(3, 2, 2),
     .blocks = {{0, 2}, {384, 385}, {1024, 1024}},
     .bad_blocks = {{}, {2}, {384, 385}, {1, 1024, 1025}},
     .streams = false,
     .grow = GrowTo(PantechSizes(380, 630, 1023))},
    {.id = 51,
     .name = "Voicemate2",
     .blocks = {{0, 2}, {79, 80}, {2572, 2572}, {2574, 2574}},
     .filled = {{0, 2}},
     .image = PutVoicemateTables,
     .bad_blocks = {{}, {1}, {65, 68}, {2, 80, 2573, 2576}},
     .beyond_budget = BlockRun(2572, 65),
     .streams = false,
     .grow =
         [](SchemeRow& row) {
             row.filled = {{0, 60}, {193, 2571}, {2642, 2969}, {3040, 3367}, {3438, 3839}};
             row.bad_blocks = {{}, {1}, {65, 68}, {2, 80}};
         }},
    {.id = 227,
     .name = "Skip_SG_BBT",
     .settings = HARDWARE_ECC_OFF,
     .bad_blocks = NEAR_THE_TABLES,
     .streams = false},
    {.id = 244,
     .name = "Skip_SG_BBT_MPF",
     .settings = SgPartitions(TWO_SMALL) | HARDWARE_ECC_OFF,
     .blocks = {{0, 12}},
     .bad_blocks = NEAR_THE_TABLES,
     .beyond_budget = BlockRun(8, 4),
     .streams = false,
     .grow = GrowTo(SgPartitions(TWO_LARGE))},
    {.id = 272,
     .name = "Skip SG BBT MPF V2",
     .settings = SgPartitions(TWO_SMALL) | Settings{{"Check BB Marker In DataFile", 0}},
     .blocks = {{0, 12}},
     .bad_blocks = NEAR_THE_TABLES,
     .beyond_budget = BlockRun(8, 4),
     .streams = false,
     .grow = GrowTo(SgPartitions(TWO_LARGE))},
};

} // namespace
