#include "module/schemes/skip/PagePartitionScheme.h"

void PagePartitionScheme::ReadPartitions(uint32_t fewest, uint32_t most)
{
    const uint32_t count = RequiredSetting("SMP Partition Number");
    Require(count >= fewest && count <= most,
            Text("SMP Partition Number must be %d to %d.", fewest, most));

    m_partitions = PartitionTable(*this, count);
    for (uint32_t number = 1; Partition & partition : m_partitions) {
        partition.start = RequiredSetting(Text("SMP Partition %d Start", number)) / m_pages_per_blk;
        partition.end = RequiredSetting(Text("SMP Partition %d End", number)) / m_pages_per_blk;
        const uint32_t pages = RequiredSetting(Text("SMP Partition %d Length", number));
        partition.length = DivideRoundingUp(pages, m_pages_per_blk);
        Require(partition.end < m_dev_blocks, PartitionTable::END_PAST_DEVICE);
        ++number;
    }
}

void PagePartitionScheme::DeselectReserves() const
{
    for (const Partition& partition : m_partitions)
        Deselect(partition.DataEnd(), partition.Reserve());
}

bool PagePartitionScheme::BadBlocksReadNotify()
{
    if (BBMgr_Skip::BadBlocksReadNotify())
        return true;
    for (const uint32_t socket : SOCKETS)
        m_partitions.MapAll(m_dwBlockMap, socket, PartitionTable::SHORTAGE_ON_DUT);
    return false;
}

void PagePartitionScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    m_dwBlockMap.Translate(block, phys);
}
