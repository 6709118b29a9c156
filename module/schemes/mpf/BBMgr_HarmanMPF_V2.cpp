// The partition core for Harman targets that go on writing where a partition's data ends: from the
// fifth partition on, the rest of the last data block stays erased.
//
// Settings: those of the Qualcomm partition scheme, and for each used partition n from 5 on
// "QMP Partition n validpagecnt", the pages of data in it.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"

namespace {

constexpr PartitionScheme::Style STYLE = {.shortage = PartitionTable::SHORTAGE_ON_DUT,
                                          .dtor_line = "BBMgr_HarmanMPF_V2: dtor\n"};

constexpr uint32_t FIRST_CUT_PARTITION = 4;

class BBMgr_HarmanMPF_V2 final : public PartitionScheme {
public:
    explicit BBMgr_HarmanMPF_V2(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (IsPastValidPages(block, page))
            HandOutToAll(nullptr, mode, data);
        else
            PartitionScheme::PageDataGet(block, page, mode, data, window);
    }

private:
    PartitionTable ReadPartitions() override
    {
        PartitionTable partitions = PartitionScheme::ReadPartitions();
        while (m_NumLeadingParts < partitions.size() && partitions[m_NumLeadingParts].IsUsed())
            ++m_NumLeadingParts;
        for (uint32_t index = FIRST_CUT_PARTITION; index < m_NumLeadingParts; ++index)
            m_PartValidPages[index] =
                RequiredSetting(Text("QMP Partition %d validpagecnt", index + 1));
        return partitions;
    }

    MarkTable BuildMarkTable() override { return MarkTable::FromSettings(*this); }

    // Existing jobs count on one page more than the valid ones, and on the whole block when the
    // count ends before it.
    bool IsPastValidPages(uint32_t block, uint32_t page) const
    {
        for (uint32_t index = FIRST_CUT_PARTITION; index < m_NumLeadingParts; ++index) {
            const Partition& partition = m_partitions[index];
            if (partition.length > 0 && block == partition.DataEnd() - 1)
                return page > m_PartValidPages[index] - (partition.length - 1) * m_pages_per_blk;
        }
        return false;
    }

    uint32_t m_PartValidPages[STYLE.count] = {};
    uint32_t m_NumLeadingParts = 0;
};

} // namespace

REGISTER_BB_SCHEME(221, "Harman Multiple Partition V2 style", "BBMgr_HarmanMPF_V2",
                   BBMgr_HarmanMPF_V2);
