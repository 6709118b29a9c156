// Version 2.1 of the Qualcomm partition scheme. The partitions may come in any order, and the image
// may begin with a prefix of whole blocks that is not programmed: the data of a partition then
// begins that many image blocks above its Start. No table is written and no page generated.
//
//   "QMP Max Partitions"                              the number of partitions
//   "QMP Data Offset"                                 the prefix, in bus words
//   "QMP Partition n Start", "... End", "... Length"  for n from 0
//   "BB Mark position"                                optional: one more spare byte to test
#pragma once

#include "module/bbm/PartitionScheme.h"

class BBMgr_QualcommMPF_21 : public PartitionScheme {
public:
    static constexpr const char* COUNT_SETTING = "QMP Max Partitions";
    static constexpr const char* DATA_OFFSET_SETTING = "QMP Data Offset";
    static constexpr PartitionNames NAMES = {.first_number = 0};

    explicit BBMgr_QualcommMPF_21(const BB_SCHEME_PARAMS& params);

protected:
    using PartitionScheme::PartitionScheme;

    PartitionTable ReadPartitions() override;
    void SelectBlocks() override;
    MarkTable BuildMarkTable() override;
    void MapBlocks() override;

    // The spare word that "BB Mark position" stands for.
    virtual uint32_t MarkWordOf(uint32_t position) const { return position / WordBytes(); }
    // For each used partition, in order.
    virtual void MapPartition(uint32_t socket, uint32_t index);

    // The image block's device block on a part without bad blocks; NO_BLOCK for the prefix.
    uint32_t WithoutPrefix(uint32_t block) const;

    uint32_t m_DataOffsetBlocks = 0;

private:
    bool CarriesData(uint32_t block) const;
};
