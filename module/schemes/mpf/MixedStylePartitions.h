// The partitions of the mixed-style scheme, each with a style and a bad-block budget of its own.
//
// Settings, none required, for n = 1 to 16:
//   "QMP Partition n Start", "... End", "... Length"   a partition that lacks one is unused
//   "QMP Partition n Style", "... maxBB"               they override the attribute's
//   "QMP Partition n Attribute"   bits 0-6 style, bit 7 no padding, bits 16-31 budget
//
// "No padding" means that the image leaves the partition's reserve out, so that the data of all
// later partitions comes that much earlier in it.
#pragma once

#include "module/bbm/PartitionTable.h"

struct MixedStylePartition : Partition {
    enum STYLE_E : uint32_t {
        ONE_TO_ONE = 0, // what is meant for a bad block is dropped: these are redundant copies
        SKIP = 1,
        MAP_SKIP_BACKWARD = 2, // holds the bad-block map, from End downwards
        MAP_ONE_TO_ONE = 3,
    };

    uint32_t number = 0; // from 0, as the event log shows it
    uint32_t style = SKIP;
    uint32_t max_bad = 0;
    bool no_padding = false;
    uint32_t data_file_start = 0; // the image block that stands for Start

    bool IsOneToOne() const { return style == ONE_TO_ONE || style == MAP_ONE_TO_ONE; }
    bool HoldsMap() const { return style == MAP_SKIP_BACKWARD || style == MAP_ONE_TO_ONE; }

    // Device blocks, on a part without bad blocks.
    uint32_t PositionOf(uint32_t block) const { return block - data_file_start + start; }
    uint32_t FirstDataBlock() const
    {
        return style == MAP_SKIP_BACKWARD ? start + Reserve() : start;
    }
    uint32_t DataBlocks() const { return std::min(length, Size()); }

    uint32_t FirstImageBlock() const { return FirstDataBlock() - start + data_file_start; }
};

class MixedStylePartitions {
public:
    MixedStylePartitions() = default;
    // Reads, checks and logs the settings.
    explicit MixedStylePartitions(const SchemeKit& scheme);

    // The used ones.
    std::span<MixedStylePartition> All() const { return m_partitions.span().first(m_used); }

    // The first partition whose data includes the image block; null for none.
    const MixedStylePartition* FindPartition(uint32_t block) const;
    const MixedStylePartition* FirstWithMap() const;

private:
    void DropPadding(const SchemeKit& scheme) const;

    FirmwareBuffer<MixedStylePartition> m_partitions;
    uint32_t m_used = 0;
};
