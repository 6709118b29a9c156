// The settings of the skip schemes that have partitions.
#pragma once

#include "tests/module/schemes/SchemeRow.h"
#include "tests/support/Partitions.h"

// For ids 66 and 120, from partitions in blocks of 64 pages.
inline Settings PagePartitions(std::vector<Partition> partitions)
{
    for (Partition& partition : partitions)
        partition = {partition.start * 64, partition.end * 64 + 63, partition.length * 64};
    const auto count = static_cast<uint32_t>(partitions.size());
    return PartitionSettings(
        partitions, {{"SMP Partition Number", count}}, count,
        {"SMP Partition %d Start", "SMP Partition %d End", "SMP Partition %d Length"});
}

// For ids 244 and 272.
inline Settings SgPartitions(const std::vector<Partition>& partitions)
{
    Settings settings = PartitionSettings(partitions);
    for (int number = 1; number <= 16; ++number)
        settings["QMP Partition " + std::to_string(number) + " Attribute"] = 0;
    return settings;
}

// For id 267: nine partitions of `size` blocks from block 1, of which `length` hold data.
inline Settings AvayaPartitions(uint32_t size, uint32_t length)
{
    std::vector<Partition> partitions;
    for (uint32_t start = 1; partitions.size() < 9; start += size)
        partitions.push_back({start, start + size - 1, length});
    return PartitionSettings(partitions, {}, 9);
}

// For id 118.
inline Settings PantechSizes(uint32_t boot, uint32_t data1, uint32_t data2)
{
    return {{"Pantech_Skip: Boot and DMSS Size (in blocks)", boot},
            {"Pantech_Skip: Data 1 Size (in blocks)", data1},
            {"Pantech_Skip: Data 2 Size (in blocks)", data2}};
}
