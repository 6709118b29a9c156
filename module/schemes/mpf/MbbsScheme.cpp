#include "module/schemes/mpf/MbbsScheme.h"

namespace {

constexpr uint32_t MAX_PARTITIONS = 16;

} // namespace

Partition MbbsScheme::ReadPartition(uint32_t index) const
{
    const auto start = FindSetting(Text("ALG_MBBS: Partition %d Start", index));
    const auto length = FindSetting(Text("ALG_MBBS: Partition %d Length", index));
    const auto size = FindSetting(Text("ALG_MBBS: Partition %d Size", index));
    if (!start || !length || !size)
        return {.length = Partition::UNUSED};

    Require(*length <= *size, "Partition size too small for data.");
    Require(*start == Partition::UNUSED || uint64_t{*start} + *size <= m_dev_blocks,
            PartitionTable::END_PAST_DEVICE);
    return {.start = *start, .end = *start + *size - 1, .length = *length};
}

// Not PartitionTable::Check: a skipping partition may be empty here.
void MbbsScheme::ReadPartitions()
{
    m_partitions = PartitionTable(*this, MAX_PARTITIONS);
    uint32_t first_free = 0;
    for (uint32_t index = 0; index < MAX_PARTITIONS; ++index) {
        const Partition partition = ReadPartition(index);
        Require(partition.start >= first_free, PartitionRules().overlap);
        first_free = partition.IsUsed() ? partition.end + 1 : Partition::UNUSED;
        m_partitions[index] = partition;
    }
}

// By default group g ends with partition g.
uint32_t MbbsScheme::ReadLastPartition(uint32_t group)
{
    const uint32_t last = Setting(Text("ALG_MBBS: BBS %d partition", group), group);
    for (uint32_t index = 0; index <= last; ++index) {
        if (index < m_partitions.UsedCount() && m_partitions[index].Size() != 0)
            continue;
        Log("Partition %d belongs to a one-to-one group, but is missing or empty", index);
        Raise(ALG_ERROR_SETUP, PartitionTable::END_PAST_DEVICE);
    }
    CommitSelection();
    return last;
}

void MbbsScheme::MapOneToOne(uint32_t socket, uint32_t first, uint32_t last, Units units)
{
    for (uint32_t index = first; index <= last; ++index) {
        if (MapUnits(socket, m_partitions[index], units))
            continue;
        FailSocket(socket, Text(PartitionTable::SHORTAGE_ON_SKT, index, Shown(socket)));
        return;
    }
}

// The last unit may reach past the partition, but not past the device. False for a shortage.
bool MbbsScheme::MapUnits(uint32_t socket, const Partition& partition, Units units)
{
    const bool whole_only = units.need == Units::ONE_WHOLE_UNIT;
    bool any_usable = false;
    for (uint32_t first = partition.start, count = 0; first <= partition.end; first += count) {
        count = std::min(units.blocks, m_dev_blocks - first);
        const uint32_t bad = CountBadBlocks(socket, first, first + count - 1);
        const bool usable = whole_only ? bad == 0 : bad < count;
        if (!usable && !whole_only)
            return false;
        any_usable |= usable;
        for (uint32_t block = first; block < first + count; ++block)
            m_dwBlockMap.Set(socket, block,
                             usable && !IsListedBad(socket, block) ? block : NO_BLOCK);
    }
    return any_usable;
}

void MbbsScheme::MapSkippingFrom(uint32_t socket, uint32_t first)
{
    for (uint32_t index = first; index < m_partitions.UsedCount(); ++index) {
        m_partitions.CheckReserve(socket, index, PartitionTable::SHORTAGE_ON_SKT);
        m_partitions.MapSkipping(m_dwBlockMap, socket, index);
    }
}

void MbbsScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                             uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    m_dwBlockMap.LeaveOutUnmapped(block, mode, data);
}
