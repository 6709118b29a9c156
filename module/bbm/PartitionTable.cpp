/*
 * Holds partitions as inclusive block ranges, each with a Length of data and the remaining blocks
 * as reserve. Read takes them from the job's settings, Check applies a scheme's rules, and the
 * selection methods then leave out blocks without data. After a scan, MapAll compares each used
 * partition's reserve with the socket's bad blocks and maps around them.
 */
#include "module/bbm/PartitionTable.h"

PartitionTable::PartitionTable(BadBlockMgr& scheme, uint32_t count) : m_scheme_p(&scheme)
{
    if (count > 0)
        m_partitions = scheme.Allocate<Partition>(count);
}

PartitionTable PartitionTable::Read(BadBlockMgr& scheme, uint32_t count,
                                    const PartitionNames& names)
{
    PartitionTable table(scheme, count);
    for (uint32_t index = 0; index < count; ++index)
        table[index] = ReadOne(scheme, index, names);
    return table;
}

Partition PartitionTable::ReadOne(const SchemeKit& kit, uint32_t index, const PartitionNames& names)
{
    // Index 0 takes the settings numbered first_number; if that is 1, index 2 reads number 3.
    const uint32_t number = names.first_number + index;
    Partition partition;
    partition.start = kit.RequiredSetting(Text(names.start, number));
    partition.end = kit.RequiredSetting(Text(names.end, number));
    partition.length = kit.RequiredSetting(Text(names.length, number));
    kit.Require(partition.end == Partition::UNUSED || partition.end < kit.DeviceBlocks(),
                END_PAST_DEVICE);
    return partition;
}

Partition& PartitionTable::operator[](uint32_t index) const
{
    m_scheme_p->RequireInRange(index < size());
    return m_partitions[index];
}

// Drops just the unused entries at the end: for used, unused, used, unused it answers 3, so one in
// the middle still counts.
uint32_t PartitionTable::UsedCount() const
{
    uint32_t count = size();
    while (count > 0 && !m_partitions[count - 1].IsUsed())
        --count;
    return count;
}

void PartitionTable::Check(const PartitionRules& rules) const
{
    const uint32_t used_count = UsedCount();
    m_scheme_p->Require(used_count > 0 || rules.unused != PartitionRules::UNUSED_LAST,
                        rules.bad_start);

    const Partition* previous = nullptr;
    for (const Partition& partition : m_partitions.span().first(used_count)) {
        if (!partition.IsUsed()) {
            m_scheme_p->Require(rules.unused == PartitionRules::UNUSED_ANYWHERE, rules.overlap);
            continue;
        }
        m_scheme_p->Require(partition.end < m_scheme_p->DeviceBlocks(), END_PAST_DEVICE);
        // may_be_empty counts as 1 here, so start 10 with end 9 passes as an empty partition.
        m_scheme_p->Require(partition.start <= partition.end + rules.may_be_empty, rules.bad_start);
        m_scheme_p->Require(partition.length <= partition.Size() || rules.may_be_overfull,
                            rules.bad_length);
        if (previous != nullptr)
            CheckOrder(*previous, partition, rules);
        previous = &partition;
    }
}

// After blocks 10 to 19 with a Length of 6, DATA_APART lets the next partition start at 16, inside
// the reserve; BLOCKS_APART asks for 20 or more. Any other order goes unchecked.
void PartitionTable::CheckOrder(const Partition& previous, const Partition& next,
                                const PartitionRules& rules) const
{
    if (rules.order == PartitionRules::DATA_APART)
        m_scheme_p->Require(next.start >= previous.DataEnd(), rules.overlap);
    else if (rules.order == PartitionRules::BLOCKS_APART)
        m_scheme_p->Require(next.start > previous.end, rules.overlap);
}

// Counts from the end of the previous partition's data, so its reserve is included, up to this
// start, or to the device's end for an unused entry. In a run of unused entries at the end, the
// first counts all those blocks and the rest get 0. Data reaching past the limit would make the
// subtraction wrap.
uint32_t PartitionTable::GapBelow(uint32_t index) const
{
    const Partition& partition = (*this)[index];
    const uint32_t limit = partition.IsUsed() ? partition.start : m_scheme_p->DeviceBlocks();
    if (index == 0)
        return limit;
    const Partition& previous = m_partitions[index - 1];
    return previous.IsUsed() ? limit - previous.DataEnd() : 0;
}

void PartitionTable::DeselectDownwards(uint32_t limit, uint32_t count) const
{
    for (uint32_t i = 1; i <= count; ++i)
        m_scheme_p->Deselect(limit - i);
}

void PartitionTable::DeselectGaps() const
{
    const uint32_t device_end = m_scheme_p->DeviceBlocks();
    for (uint32_t index = size(); index-- > 0;) {
        const Partition& partition = m_partitions[index];
        // No entry follows the last one to cover the blocks above its data, so they are deselected
        // here: 99 down to 35 if the data ends before 35 on a device of 100.
        if (index == size() - 1 && partition.IsUsed())
            DeselectDownwards(device_end, device_end - partition.DataEnd());
        DeselectDownwards(partition.IsUsed() ? partition.start : device_end, GapBelow(index));
        m_scheme_p->CommitSelection();
    }
}

void PartitionTable::SelectOnlyData() const
{
    m_scheme_p->Deselect(0, m_scheme_p->DeviceBlocks());
    for (const Partition& partition : m_partitions) {
        if (partition.IsUsed())
            m_scheme_p->Select(partition.start, partition.length);
    }
}

uint32_t PartitionTable::CountBadBlocks(uint32_t socket, uint32_t index) const
{
    const Partition& partition = (*this)[index];
    return m_scheme_p->CountBadBlocks(socket, partition.start, partition.end);
}

bool PartitionTable::CheckReserve(uint32_t socket, uint32_t index, const char* shortage) const
{
    return CheckReserve(socket, index, shortage, CountBadBlocks(socket, index));
}

bool PartitionTable::CheckReserve(uint32_t socket, uint32_t index, const char* shortage,
                                  uint32_t bad_blocks) const
{
    const Partition& partition = (*this)[index];
    // The sum is 64 bits wide so that a huge Length cannot wrap it. Blocks 10 to 19 with a Length
    // of 8 pass with 2 bad blocks and fail the socket with 3.
    if (uint64_t{partition.length} + bad_blocks <= partition.Size())
        return true;
    m_scheme_p->FailSocket(socket, Text(shortage, index, SchemeKit::Shown(socket)));
    return false;
}

void PartitionTable::MapSkipping(BlockMap& map, uint32_t socket, uint32_t index) const
{
    const Partition& partition = (*this)[index];
    m_scheme_p->Assert(partition.end < m_scheme_p->DeviceBlocks(),
                       "assert failed: endPart<m_dev_blocks");
    m_scheme_p->Assert(static_cast<int32_t>(partition.start) >= 0, "assert failed: logBlock>=0");
    // If only block 12 is bad in 10 to 19, image block 12 goes to 13 and 13 to 14.
    map.SetSkipping(socket, partition.start, partition.Size(), partition.start);
}

void PartitionTable::MapAll(BlockMap& map, uint32_t socket, const char* shortage) const
{
    map.Fill(socket, NO_BLOCK);
    for (uint32_t index = 0; index < size(); ++index) {
        if (!m_partitions[index].IsUsed())
            continue;
        // The answer is not needed: a shortage has failed the socket already, and the partition is
        // mapped all the same.
        CheckReserve(socket, index, shortage);
        MapSkipping(map, socket, index);
    }
}

void PartitionTable::PrintPartitionTables() const
{
    for (const uint32_t socket : SchemeKit::SOCKETS_AS_SHOWN) {
        for (uint32_t index = 0; m_scheme_p->IsActive(socket) && index < UsedCount(); ++index)
            PrintPartitionTable(socket, index);
    }
}

// The "Size" column shows the Length.
void PartitionTable::PrintPartitionTable(uint32_t socket, uint32_t index) const
{
    // Index 0 opens each socket's list, so the heading appears once per socket.
    if (index == 0)
        m_scheme_p->Log("Skt P StartB EndB Size BB");
    const Partition& partition = m_partitions[index];
    m_scheme_p->Log("%3X %1X %4d %4d %4d %4d", SchemeKit::Shown(socket), index, partition.start,
                    partition.end, partition.length, CountBadBlocks(socket, index));
}
