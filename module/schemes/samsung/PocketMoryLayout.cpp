// Reads and checks the PocketMory partitions, and selects their blocks.
#include "module/schemes/samsung/PocketMoryLayout.h"

#include "platform/console.h"

#include <algorithm>

namespace {

// Of "PocketMory 1 Option": any bit of a group counts.
constexpr uint32_t OPTION_TWO_PLANES = 0x000F0000;
constexpr uint32_t OPTIONS_DOUBLING_BANKS[] = {0x0F000000, 0xF0000000};

constexpr const char* BAD_PARTITION = "Partition End Address exceeds device size.";

} // namespace

void PocketMoryLayout::Read(const SchemeKit& scheme)
{
    for (uint32_t index = 0; index < PARTITIONS; ++index) {
        const uint32_t number = index + 1;
        Partition& partition = m_partitions[index];
        partition.start = scheme.RequiredSetting(Text("PocketMory %d Start", number));
        partition.end = scheme.RequiredSetting(Text("PocketMory %d End", number));
        scheme.Require(partition.end < scheme.DeviceBlocks() || partition.end == NOT_GIVEN,
                       BAD_PARTITION);
        partition.length = scheme.RequiredSetting(Text("PocketMory %d Length", number));
        const uint32_t options = scheme.RequiredSetting(Text("PocketMory %d Option", number));
        if (index == SYSTEM)
            TakeOptions(options);
    }
    dbgprintf("m_dwTotBankNum = %d\n", m_dwTotBankNum);
    m_bank_blocks = scheme.DeviceBlocks() / m_dwTotBankNum;
    scheme.Require(IsInOrder() && m_partitions[VFS_HIGH].end < m_bank_blocks, BAD_PARTITION);
}

void PocketMoryLayout::TakeOptions(uint32_t options)
{
    m_planes = options & OPTION_TWO_PLANES ? 2 : 1;
    for (const uint32_t doubling : OPTIONS_DOUBLING_BANKS) {
        if (options & doubling)
            m_dwTotBankNum *= 2;
    }
}

// Each partition begins after the data and the given end of the one before. The ends of the
// system, paired and context partitions say nothing else, so there the data may run past them.
bool PocketMoryLayout::IsInOrder() const
{
    uint64_t first_free = 0;
    for (uint32_t index = 0; index < PARTITIONS; ++index) {
        const Partition& partition = m_partitions[index];
        if (partition.start < first_free)
            return false;
        const uint64_t data_end = uint64_t{partition.start} + partition.length;
        first_free = partition.end == NOT_GIVEN ? data_end : uint64_t{partition.end} + 1;
        if (data_end > first_free && UsesEnd(static_cast<PartitionIndex>(index)))
            return false;
        first_free = std::max(first_free, data_end);
    }
    return true;
}

// The pad of the last partition follows its data; the others' lie before them. The selection goes
// by a bank's first device block, even where its first image block is another.
void PocketMoryLayout::SelectBlocks(const SchemeKit& scheme) const
{
    for (uint32_t index = PARTITIONS; index-- > 0;) {
        const Partition& partition = m_partitions[index];
        uint32_t first = index == SYSTEM ? 0 : m_partitions[index - 1].DataEnd();
        uint32_t end = partition.start;
        if (index == VFS_HIGH) {
            first = partition.DataEnd();
            end = partition.end + 1;
        }

        for (uint32_t bank = 0; bank < Banks(); ++bank) {
            dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", bank,
                      BankStart(bank) + first, index, end - first);
            scheme.Deselect(BankStart(bank) + first, end - first);
            scheme.Select(BankStart(bank) + m_partitions[CONTEXT].start);
        }
        scheme.Select(0);
    }
    scheme.CommitSelection();
}
