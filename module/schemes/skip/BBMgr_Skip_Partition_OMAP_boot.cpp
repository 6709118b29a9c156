// Up to 16 partitions, given in pages (PagePartitionScheme.h), for an OMAP boot ROM, which tries
// several blocks until it finds a boot image. So the first partition is filled with copies of image
// block 0, whatever its Length; it may have one bad block. Blocks outside the partitions keep their
// selection: those behind the first must be blank, and those in front of it deselected.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/PagePartitionScheme.h"
#include "platform/console.h"

#include <algorithm>

class BBMgr_SkipMPF_OMAP final : public PagePartitionScheme {
public:
    using PagePartitionScheme::PagePartitionScheme;
    ~BBMgr_SkipMPF_OMAP() override { dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        ReadPartitions(1, MAX_PARTITIONS);
        Partition& boot = m_partitions[0];
        boot.length = boot.Size() - 1;
        CheckPartitions();
        m_dwBlockMap = BlockMap(*this);

        Select(boot.start, boot.length);
        DeselectReserves();
        CommitSelection();

        m_BootImage_p = WorkSpace(BlockBytes());
        ReadImage(0, m_BootImage_p);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block > m_partitions[0].end)
            return BBMgr_Skip::PageDataGet(block, page, mode, data, window);
        mode = DATA_MODE_SET;
        std::fill_n(data, MAX_SOCKET_NUM,
                    Slice(m_BootImage_p, page * PageBytes(), PageBytes()).data());
    }

private:
    static constexpr uint32_t MAX_PARTITIONS = 16;

    // Those after the boot partition may come in any order.
    void CheckPartitions() const
    {
        constexpr PartitionRules RULES = {PartitionRules::ANY_ORDER};
        m_partitions.Check(RULES);
        for (uint32_t index = 1; index < m_partitions.size(); ++index) {
            const Partition& partition = m_partitions[index];
            Require(partition.start > m_partitions[0].end, RULES.overlap);
            for (const Partition& earlier : std::span(m_partitions.begin(), index))
                Require(earlier.end < partition.start || partition.end < earlier.start,
                        RULES.overlap);
        }
    }

    Bytes m_BootImage_p; // image block 0, in the work space
};

REGISTER_BB_SCHEME(120, "Skip with Partition style", "BBMgr_Skip_Partition_OMAP_boot",
                   BBMgr_SkipMPF_OMAP);
