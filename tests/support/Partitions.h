// The settings of a partition table.
#pragma once

#include "module/bbm/PartitionTable.h"
#include "site/firmware/Job.h"

// `settings` with `count` partitions: those given, then unused ones.
inline site::Settings PartitionSettings(std::vector<Partition> partitions,
                                        site::Settings settings = {}, uint32_t count = 16,
                                        const PartitionNames& names = {})
{
    partitions.resize(count, {.length = Partition::UNUSED});
    for (uint32_t number = names.first_number; const Partition& partition : partitions) {
        settings[Text(names.start, number).c_str()] = partition.start;
        settings[Text(names.end, number).c_str()] = partition.end;
        settings[Text(names.length, number).c_str()] = partition.length;
        ++number;
    }
    return settings;
}
