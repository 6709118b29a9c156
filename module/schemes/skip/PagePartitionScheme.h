// What the two "Skip with Partition style" schemes share. Their partitions are given in pages:
//
//   "SMP Partition Number"     how many
//   "SMP Partition %d Start"   the first page, for partitions from 1
//   "SMP Partition %d End"     any page of the last block
//   "SMP Partition %d Length"  the pages to program; the other blocks are the reserve
//
// Each partition skips its own bad blocks, and a socket fails when they exceed a reserve.
#pragma once

#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/PartitionTable.h"

class PagePartitionScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

protected:
    void ReadPartitions(uint32_t fewest, uint32_t most);
    void DeselectReserves() const;

    PartitionTable m_partitions;
    BlockMap m_dwBlockMap;
};
