// Up to 28 ascending partitions, given in pages (PagePartitionScheme.h). Only their data is
// programmed. The mark settings of MarkTable.h say where the target keeps its bad-block marks.
#include "module/bbm/MarkTable.h"
#include "module/bbm/Registration.h"
#include "module/schemes/skip/PagePartitionScheme.h"
#include "platform/console.h"

class BBMgr_SkipMPF final : public PagePartitionScheme {
public:
    using PagePartitionScheme::PagePartitionScheme;
    ~BBMgr_SkipMPF() override { dbgprintf("BBMgr_SkipMPF: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        ReadPartitions(0, MAX_PARTITIONS);
        m_partitions.Check({PartitionRules::BLOCKS_APART, PartitionRules::UNUSED_LAST_OR_ALL});
        m_BBMarkArray = MarkTable::FromSettings(*this);
        m_dwBlockMap = BlockMap(*this);

        DeselectReserves();
        DeselectBetweenPartitions();
        CommitSelection();
    }

    int HasSpecialBBmark() override { return 1; }
    uint16_t* GetSpecialBBmark() override { return m_BBMarkArray.data(); }

private:
    static constexpr uint32_t MAX_PARTITIONS = 28;

    void DeselectBetweenPartitions() const
    {
        uint32_t gap = 0;
        for (const Partition& partition : m_partitions) {
            Deselect(gap, partition.start - gap);
            gap = partition.end + 1;
        }
        Deselect(gap, m_dev_blocks - gap);
    }

    MarkTable m_BBMarkArray;
};

REGISTER_BB_SCHEME(66, "Skip with Partition style", "BBMgr_Skip_Partition", BBMgr_SkipMPF);
