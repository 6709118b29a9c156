// The schemes that are the partition core and nothing more.
#include "tests/module/schemes/SchemeRow.h"
#include "tests/support/Partitions.h"

namespace {

// Two data blocks in each of two partitions; the first has room for two bad blocks.
SchemeRow TwoPartitions(uint32_t id, const char* name)
{
    return {
        .id = id,
        .name = name,
        .settings = PartitionSettings({{0, 3, 2}, {4, 19, 2}}),
        .blocks = {{0, 5}},
        .bad_blocks = {{}, {1}, {4, 5}, {1, 2, 5}},
        .beyond_budget = {1, 2, 3},
    };
}

const SchemeRows ROWS = {
    TwoPartitions(26, "Qualcomm Multiple Partition style"),
    TwoPartitions(167, "Harman Multiple Partition V2.1"),
    TwoPartitions(231, "QMP with BRCM ECC"),
    TwoPartitions(256, "Harman Multiple Partition V3 Qoros"),
};

} // namespace
