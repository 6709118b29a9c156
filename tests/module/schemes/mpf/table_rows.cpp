// The partition schemes with boot copies, bad-block tables and UBI headers.
#include "tests/module/schemes/mpf/TableSchemeJobs.h"
#include "tests/support/Partitions.h"

namespace {

// The blocks of the one large partition in a job that fills the device.
constexpr uint32_t GROWN = 3800;

// Fills rows for schemes whose layout comes from settings or from a header in the image. A row
// carries a small layout for the ordinary tests and may carry a grow function that swaps in a
// large one. Changing makes such a function from settings alone; the changes are copied into it,
// because the argument is often a temporary that is gone before the call.
auto Changing(const Settings& changes)
{
    return [=](SchemeRow& row) { row = row.With(changes); };
}

// A plain partition, and a UBI one with two data blocks and two spare blocks.
SchemeRow UbiRow(uint32_t id, const char* name)
{
    // Image block 0 holds the header, so it is among the blocks but not among the filled ones.
    // Socket 2, with 8 and 11 bad, has room for both UBI data blocks at 9 and 10 and no spare
    // block left. With 8, 9 and 11 bad, one good block remains for two.
    return {
        .id = id,
        .name = name,
        .blocks = {{0, 3}},
        .filled = {{1, 3}},
        .image =
            [](TestImage& image) {
                // A record gives the first data block, the number of data blocks, the device
                // start, the device length and whether it is UBI. Data is counted from image block
                // 1, so the second record takes image blocks 2 and 3 to device blocks 8 to 11.
                PutUbiHeader(image, {{0, 1, 1, 3, false}, {1, 2, 8, 4, true}});
            },
        .bad_blocks = {{}, {1}, {8, 11}, {1, 2, 9}},
        .beyond_budget = {8, 9, 11},
        .streams = false,
        .grow =
            [](SchemeRow& row) {
                // The filled range has to grow along with the header: 3800 data blocks are image
                // blocks 1 to 3800. The partition of 4000 then has 200 blocks to spare.
                row.filled = {{1, GROWN}};
                row.image = [](TestImage& image) {
                    PutUbiHeader(image, {{0, GROWN, 1, 4000, true}});
                };
            },
    };
}

// Enlarged partitions stop short of the next one. In row 156 the second grows to 4091 because the
// third starts at 4092, and in the first row 234 it is the first partition that grows, for the
// same reason. The two rows with id 234 are told apart by the variant.
const SchemeRows ROWS = {
    {
        .id = 156,
        .name = "Mixed style Multiple Partition",
        .settings = MixedStyleSettings({{0, 1, 2, 0}, {2, 5, 2, 1}, {4092, 4095, 2, 2}}),
        .bad_blocks = {{}, {1}, {2, 4095}, {3, 2049, 4094}},
        .beyond_budget = {2, 3, 5},
        .streams = false,
        .grow = Changing({{"QMP Partition 2 End", 4091}, {"QMP Partition 2 Length", GROWN}}),
    },
    {
        .id = 184,
        .name = "Multiple Partition Uboot",
        .settings = PartitionSettings({{0, 3, 2}, {4, 19, 1}}),
        .blocks = {{0, 4}},
        .bad_blocks = {{}, {5, 702}, {1, 4}, {1, 2, 4091}},
        .beyond_budget = {4093},
        .streams = false,
        .grow = Changing({{"QMP Partition 2 End", 4091}, {"QMP Partition 2 Length", GROWN}}),
    },
    {
        .id = 234,
        .name = "MPF MECC",
        .settings = PartitionSettings({{0, 3, 2}, {4092, 4095, 2}}),
        .blocks = {{0, 1}, {4094, 4095}},
        .bad_blocks = {{}, {1, 2048}, {4095}, {4093, 4094}},
        .beyond_budget = {4092, 4093, 4095},
        .streams = false,
        .grow = Changing({{"QMP Partition 1 End", 4091}, {"QMP Partition 1 Length", GROWN}}),
    },
    {
        .id = 234,
        .name = "MPF MECC",
        .variant = "no_table",
        .settings = PartitionSettings({{0, 3, 2}, {4, 4095, 1}}, {{"BBT Enabled", 1}}),
        .blocks = {{0, 4}},
        .bad_blocks = {{}, {1}, {4, 4095}, {1, 2}},
        .beyond_budget = {1, 2, 3},
    },
    {
        .id = 243,
        .name = "Multi bad block scheme multi partition style",
        .settings = MbbsSettings({{0, 2, 2}, {2, 4, 4}, {6, 1, 3}}),
        .blocks = {{0, 6}},
        .bad_blocks = {{}, {1}, {3, 6}, {4, 6, 7}},
        .beyond_budget = {3, 4},
        .streams = false,
        .grow = Changing(MbbsSettings({{0, 2, 2}, {2, 4, 4}, {6, GROWN, 4000}})),
    },
    {
        .id = 249,
        .name = "Multi bad block scheme multi partition style",
        .settings = MbbsSettings({{0, 3, 3}, {3, 1, 3}}),
        .bad_blocks = {{}, {5}, {1, 3, 4095}, {2, 4092, 4093, 4095}},
        .beyond_budget = BlockRun(4092, 4),
        .streams = false,
        .grow = Changing(MbbsSettings({{0, 3, 3}, {3, GROWN, 4000}})),
    },
    UbiRow(250, "HUMAX UBI Style"),
    UbiRow(253, "HUMAX IP8855E Ubi Style"),
    UbiRow(260, "H4XX UBIFS Style"),
    UbiRow(282, "UBIFS Multiple Partition Style"),
    {
        .id = 284,
        .name = "MPF - Davinci",
        .settings = PartitionSettings({{0, 2, 3}, {3, 4, 2}, {5, 8, 2}}),
        .blocks = {{0, 6}},
        .image =
            [](TestImage& image) {
                // The bytes go to the start of image block 1, which belongs to the first
                // partition, blocks 0 to 2.
                image.Put(1, 0, 0, PageBytes{0x00, 0xED, 0xAC, 0xA1});
            },
        .bad_blocks = {{}, {2}, {4, 5}, {3, 6, 7}},
        .beyond_budget = {3, 4},
        .streams = false,
        .grow = Changing({{"QMP Partition 3 End", 4095}, {"QMP Partition 3 Length", GROWN}}),
    },
};

} // namespace
