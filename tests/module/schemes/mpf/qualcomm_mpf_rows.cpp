// The schemes on the partition core, and the EFS schemes.
#include "tests/module/schemes/SchemeRow.h"
#include "tests/support/Partitions.h"

namespace {

// Builds the rows that the scheme tests run: an id and name, the settings, the image blocks in
// play and the bad blocks of four sockets. TwoPartitions and Efs fill in what a family of schemes
// has in common, while Partitioned turns a list of partitions into settings and adds the enlarged
// form. A change to one of these helpers moves the expected block positions of several rows at
// once.
const Settings MARK_IS_COVERED = {{"Check BB Marker In DataFile", 0}};
// The partition count here has to agree with the count of 2 and the FROM_0 names that the rows
// with these settings pass to the helpers.
const Settings VERSION_21 = {{"QMP Max Partitions", 2}, {"QMP Data Offset", 0}};
// Partition names are numbered from 0 with this. By default they start at 1, so sixteen partitions
// end at "QMP Partition 16 Length".
constexpr PartitionNames FROM_0 = {.first_number = 0};

// Gives the row its partitions. For the benchmark the last one grows over most of the device.
SchemeRow Partitioned(SchemeRow row, std::vector<Partition> partitions, uint32_t count = 16,
                      const PartitionNames& names = {})
{
    // This must come before the last partition is enlarged below, or the ordinary job would get
    // the large one too.
    row.settings = PartitionSettings(partitions, row.settings, count, names);
    // The length is chosen so that the data ends at block 3839 wherever the partition starts: from
    // 4 it is 3836 blocks, from 3072 it is 768. The end at 4091 leaves 252 blocks in reserve.
    partitions.back() = {partitions.back().start, 4091, 3840 - partitions.back().start};
    // The settings are captured by value, since the local list is gone when the benchmark calls
    // this. They hold just the partitions, and the row's other settings are left to With.
    row.grow = [grown = PartitionSettings(partitions, {}, count, names)](SchemeRow& big) {
        big = big.With(grown);
    };
    return row;
}

// Two data blocks in each of two partitions; the first has room for two bad blocks.
SchemeRow TwoPartitions(SchemeRow row, uint32_t count = 16, const PartitionNames& names = {})
{
    row.blocks = {{0, 5}};
    // One list per socket. Socket 3 loses 1 and 2 of blocks 0 to 3, which leaves 0 and 3 for the
    // two data blocks.
    row.bad_blocks = {{}, {1}, {4, 5}, {1, 2, 5}};
    // Block 0 is then the one good block left for two data blocks.
    row.beyond_budget = {1, 2, 3};
    return Partitioned(row, {{0, 3, 2}, {4, 19, 2}}, count, names);
}

// Boot blocks 0 and 1; the file system moves from image block 4 to device block 5.
SchemeRow Efs(uint32_t id, const char* name)
{
    // Boot data may spill up to the block before 5. With 1, 2 and 3 bad, boot block 1 still has
    // block 4 to go to; with 4 bad as well there is no place left. Bad blocks 4, 6 and 7 spare the
    // boot data, and image block 5 finds its next good block at 8.
    return {
        .id = id,
        .name = name,
        .settings = {{"EFS: Boot/Code Partition Size", 2},
                     {"EFS: Image Start block", 4},
                     {"EFS: Device Start block", 5}},
        .blocks = {{0, 5}},
        .bad_blocks = {{}, {1}, {1, 2, 3}, {4, 6, 7}},
        .beyond_budget = {1, 2, 3, 4},
    };
}

// Tests pick a row by its id, as in RowOf(26). In row 221 the three empty partitions matter: they
// make the one at block 6 the fifth, which the page-count setting names. Its 64 + 40 pages are one
// full block of 64 and part of a second, hence two data blocks.
const SchemeRows ROWS = {
    TwoPartitions({.id = 26, .name = "Qualcomm Multiple Partition style"}),
    TwoPartitions({.id = 167, .name = "Harman Multiple Partition V2.1"}),
    TwoPartitions({.id = 231, .name = "QMP with BRCM ECC"}),
    TwoPartitions({.id = 256, .name = "Harman Multiple Partition V3 Qoros"}),
    TwoPartitions({.id = 219, .name = "QMP with Special BB Mark"}),
    TwoPartitions({.id = 190, .name = "Harman Multiple Partition style"}),
    TwoPartitions({.id = 136, .name = "Infinion Multiple Partitions style"}, 16,
                  {"IMP Partition %d Start", "IMP Partition %d End", "IMP Partition %d Length"}),
    TwoPartitions({.id = 283, .name = "Marvell Multiple Partition style"}, 16,
                  {"MMP Partition %d Start", "MMP Partition %d End", "MMP Partition %d Length"}),
    TwoPartitions({.id = 217, .name = "Qualcomm Multiple Partition style"}),
    TwoPartitions({.id = 265, .name = "BBM_Visteon"}, 256),
    TwoPartitions({.id = 276, .name = "BBM_Visteon_UBI", .settings = {{"MTD1 Start block", 4}}},
                  256),
    TwoPartitions({.id = 259, .name = "Skip with mixed ECC"}),
    TwoPartitions(
        {.id = 261, .name = "Skip ECC BL", .settings = MARK_IS_COVERED, .streams = false}),
    TwoPartitions({.id = 116, .name = "Generic Multiple Partition"}),
    TwoPartitions({.id = 114, .name = "X-Loader Skip"}),
    TwoPartitions({.id = 129, .name = "NFC MPF", .touches_bad_blocks = true}),
    TwoPartitions({.id = 115, .name = "Qualcomm Multiple Partition v2.1", .settings = VERSION_21},
                  2, FROM_0),
    TwoPartitions({.id = 266, .name = "QMP v2.1 Enhance", .settings = VERSION_21}, 2, FROM_0),
    Efs(9, "Qualcomm MSM6100 EFS style"),
    Efs(56, "Qualcomm MSM6280 EFS style"),
    Efs(43, "Qualcomm MSM EFS Skip"),
    Partitioned({.id = 221,
                 .name = "Harman Multiple Partition V2 style",
                 .settings = {{"QMP Partition 5 validpagecnt", 64 + 40}},
                 .blocks = {{0, 7}},
                 .bad_blocks = {{}, {1}, {6, 7}, {7}},
                 .beyond_budget = {6, 7, 9},
                 .streams = false},
                {{0, 2, 1}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}, {6, 9, 2}}),
    Partitioned({.id = 86,
                 .name = "BroadCom XOR Remapping",
                 .blocks = {{0, 1}, {31, 32}},
                 .bad_blocks = {{}, {4065}, {4032, 4095}, {4033, 4064, 4065}},
                 .beyond_budget = {4064, 4065, 4067}},
                {{0, 3, 2}, {31, 40, 2}}),
    Partitioned({.id = 75,
                 .name = "BBM ZIMG",
                 .settings = MARK_IS_COVERED |
                             Settings{{"ZIMG: SwVersion", 0x100}, {"ZIMG: TotalBlocks", 1}},
                 .blocks = {{0, 11}, {4094, 4095}},
                 .bad_blocks = {{}, {2, 4095}, {5, 6, 4094}, {9, 4094, 4095}},
                 .beyond_budget = {4093, 4094, 4095},
                 .streams = false},
                {{0, 1, 1}, {2, 7, 4}, {8, 19, 4}}),
    Partitioned({.id = 182,
                 .name = "NComputing L300 0.4",
                 .settings = VERSION_21,
                 .blocks = {{0, 2}, {8, 9}},
                 .bad_blocks = {{}, {1}, {8, 9}, {1, 9}},
                 .beyond_budget = {7},
                 .streams = false},
                {{0, 2, 3}, {8, 11, 2}}, 2, FROM_0),
    // FlashFX has blocks 3072 to 4095, the last 24 of them in reserve.
    Partitioned({.id = 279,
                 .name = "Qualcomm V2.1 FlashFXPro 4",
                 .settings = VERSION_21,
                 .blocks = {{0, 1}, {3072, 3073}},
                 .bad_blocks = {{}, {1}, {3073, 4095}, {1, 2, 3073, 4094}},
                 .beyond_budget = BlockRun(3080, 23),
                 .streams = false},
                {{0, 3071, 3000}, {3072, 4095, 2}}, 2, FROM_0),
};

} // namespace
