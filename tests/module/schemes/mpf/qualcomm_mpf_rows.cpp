// The schemes on the partition core, and the EFS schemes.
#include "tests/module/schemes/SchemeRow.h"
#include "tests/support/Partitions.h"

namespace {

// Two data blocks in each of two partitions; the first has room for two bad blocks.
SchemeRow TwoPartitions(uint32_t id, const char* name, uint32_t count = 16,
                        const PartitionNames& names = {})
{
    return {
        .id = id,
        .name = name,
        .settings = PartitionSettings({{0, 3, 2}, {4, 19, 2}}, {}, count, names),
        .blocks = {{0, 5}},
        .bad_blocks = {{}, {1}, {4, 5}, {1, 2, 5}},
        .beyond_budget = {1, 2, 3},
    };
}

const Settings MARK_IS_COVERED = {{"Check BB Marker In DataFile", 0}};

SchemeRow Unstreamed(SchemeRow row)
{
    row.streams = false;
    return row;
}

SchemeRow ZeroingBadBlocks(SchemeRow row)
{
    row.touches_bad_blocks = true;
    return row;
}

SchemeRow Version21(uint32_t id, const char* name)
{
    return TwoPartitions(id, name, 2, {.first_number = 0})
        .With({{"QMP Max Partitions", 2}, {"QMP Data Offset", 0}});
}

// Boot blocks 0 and 1; the file system moves from image block 4 to device block 5.
SchemeRow Efs(uint32_t id, const char* name)
{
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

const SchemeRows ROWS = {
    TwoPartitions(26, "Qualcomm Multiple Partition style"),
    TwoPartitions(167, "Harman Multiple Partition V2.1"),
    TwoPartitions(231, "QMP with BRCM ECC"),
    TwoPartitions(256, "Harman Multiple Partition V3 Qoros"),
    TwoPartitions(219, "QMP with Special BB Mark"),
    TwoPartitions(190, "Harman Multiple Partition style"),
    TwoPartitions(136, "Infinion Multiple Partitions style", 16,
                  {"IMP Partition %d Start", "IMP Partition %d End", "IMP Partition %d Length"}),
    TwoPartitions(283, "Marvell Multiple Partition style", 16,
                  {"MMP Partition %d Start", "MMP Partition %d End", "MMP Partition %d Length"}),
    TwoPartitions(217, "Qualcomm Multiple Partition style"),
    TwoPartitions(265, "BBM_Visteon", 256),
    TwoPartitions(276, "BBM_Visteon_UBI", 256).With({{"MTD1 Start block", 4}}),
    TwoPartitions(259, "Skip with mixed ECC"),
    Unstreamed(TwoPartitions(261, "Skip ECC BL").With(MARK_IS_COVERED)),
    TwoPartitions(116, "Generic Multiple Partition"),
    TwoPartitions(114, "X-Loader Skip"),
    ZeroingBadBlocks(TwoPartitions(129, "NFC MPF")),
    Version21(115, "Qualcomm Multiple Partition v2.1"),
    Version21(266, "QMP v2.1 Enhance"),
    Efs(9, "Qualcomm MSM6100 EFS style"),
    Efs(56, "Qualcomm MSM6280 EFS style"),
    Efs(43, "Qualcomm MSM EFS Skip"),
    {
        .id = 221,
        .name = "Harman Multiple Partition V2 style",
        .settings = PartitionSettings({{0, 2, 1}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}, {6, 9, 2}},
                                      {{"QMP Partition 5 validpagecnt", 64 + 40}}),
        .blocks = {{0, 7}},
        .bad_blocks = {{}, {1}, {6, 7}, {7}},
        .beyond_budget = {6, 7, 9},
        .streams = false,
    },
    {
        .id = 86,
        .name = "BroadCom XOR Remapping",
        .settings = PartitionSettings({{0, 3, 2}, {31, 40, 2}}),
        .blocks = {{0, 1}, {31, 32}},
        .bad_blocks = {{}, {4065}, {4032, 4095}, {4033, 4064, 4065}},
        .beyond_budget = {4064, 4065, 4067},
    },
    {
        .id = 75,
        .name = "BBM ZIMG",
        .settings = PartitionSettings(
            {{0, 1, 1}, {2, 7, 4}, {8, 19, 4}},
            MARK_IS_COVERED | Settings{{"ZIMG: SwVersion", 0x100}, {"ZIMG: TotalBlocks", 1}}),
        .blocks = {{0, 11}, {4094, 4095}},
        .bad_blocks = {{}, {2, 4095}, {5, 6, 4094}, {9, 4094, 4095}},
        .beyond_budget = {4093, 4094, 4095},
        .streams = false,
    },
    {
        .id = 182,
        .name = "NComputing L300 0.4",
        .settings = PartitionSettings({{0, 2, 3}, {8, 11, 2}},
                                      {{"QMP Max Partitions", 2}, {"QMP Data Offset", 0}}, 2,
                                      {.first_number = 0}),
        .blocks = {{0, 2}, {8, 9}},
        .bad_blocks = {{}, {1}, {8, 9}, {1, 9}},
        .beyond_budget = {7},
        .streams = false,
    },
    {
        .id = 279,
        .name = "Qualcomm V2.1 FlashFXPro 4",
        .settings = PartitionSettings({{0, 3, 2}, {3072, 4095, 2}},
                                      {{"QMP Max Partitions", 2}, {"QMP Data Offset", 0}}, 2,
                                      {.first_number = 0}),
        .blocks = {{0, 1}, {3072, 3073}},
        .bad_blocks = {{}, {1}, {3073, 4095}, {1, 2, 3073, 4094}},
        .beyond_budget = BlockRun(3080, 23),
        .streams = false,
    },
};

} // namespace
