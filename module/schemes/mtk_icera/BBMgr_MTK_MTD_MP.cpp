// For MediaTek targets with MTD partitions. The image holds the partitions' data back to back; each
// partition has its own place on the part. The target counts good blocks from block 0, so a bad
// block moves everything above it, the later partitions too.
//
// Settings, in bytes of main area, for n = 0 to 31: "Partition n Physical Start" (absent: not in
// use) and "Partition n Data Size". Both are rounded down to whole blocks.
#include "module/bbm/Registration.h"
#include "platform/console.h"

#include <algorithm>

class BBMgr_MTK_MTD_MP final : public BadBlockMgr {
public:
    explicit BBMgr_MTK_MTD_MP(const BB_SCHEME_PARAMS& params) : BadBlockMgr(params)
    {
        dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
    }
    ~BBMgr_MTK_MTD_MP() override { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
        for (uint32_t i = 0; i < PARTITIONS; ++i) {
            ReadPartition(i);
            for (uint32_t earlier = 0; earlier < i; ++earlier)
                Require(!Overlap(earlier, i), "Partition overlap.");
        }

        for (uint32_t block = 0; block < NumBlocksProgGet(); ++block) {
            if (IsSelected(block) && NominalBlock(block) == NO_BLOCK)
                Deselect(block);
        }
        CommitSelection();
        Log("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
        Log("Please note FW >= 5.35.00 required!!!!\n");
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        const uint32_t nominal = NominalBlock(block);
        if (nominal == NO_BLOCK) {
            dbgprintf("blk = #%d, doesn't belongs to any partition!\n", block);
            Raise(ALG_ERROR_RANGE);
        }

        BlockNumTranslate_Skip(nominal, phys, 0);
        for (const uint32_t socket : SOCKETS) {
            if (phys[socket] < m_dev_blocks)
                continue;
            dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
                      block, socket, phys[socket], m_dev_blocks);
            Raise(ALG_ERROR_RANGE);
        }
    }

    uint32_t NumBlocksProgGet() override { return CommonBlocks(); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

private:
    static constexpr uint32_t PARTITIONS = 32;

    bool IsPartitionUsed(uint32_t i) const { return m_part_phys_start[i] != NO_BLOCK; }

    // A partition that is not in use still takes its room in the image.
    void ReadPartition(uint32_t i)
    {
        const uint32_t block_bytes = BlockMainBytes();
        const auto start = FindSetting(Text("Partition %d Physical Start", i));
        m_part_phys_start[i] = start ? *start / block_bytes : NO_BLOCK;
        m_part_data_blocks[i] = Setting(Text("Partition %d Data Size", i)) / block_bytes;
        m_part_data_start[i] = i > 0 ? m_part_data_start[i - 1] + m_part_data_blocks[i - 1] : 0;
        if (IsPartitionUsed(i))
            Log("Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n", i,
                m_part_phys_start[i], m_part_data_start[i], m_part_data_blocks[i]);
    }

    bool Overlap(uint32_t a, uint32_t b)
    {
        return IsPartitionUsed(a) && IsPartitionUsed(b) &&
               std::max(m_part_phys_start[a], m_part_phys_start[b]) <
                   std::min(PhysicalEnd(a), PhysicalEnd(b));
    }

    // Data that the image has no room for is never written, and collides with nothing.
    uint32_t PhysicalEnd(uint32_t i)
    {
        const uint32_t room =
            NumBlocksProgGet() - std::min(m_part_data_start[i], NumBlocksProgGet());
        return m_part_phys_start[i] + std::min(m_part_data_blocks[i], room);
    }

    // Where the image block goes on a part without bad blocks; NO_BLOCK outside the partitions.
    uint32_t NominalBlock(uint32_t block) const
    {
        for (uint32_t i = 0; i < PARTITIONS; ++i) {
            if (IsPartitionUsed(i) && block >= m_part_data_start[i] &&
                block - m_part_data_start[i] < m_part_data_blocks[i])
                return m_part_phys_start[i] + (block - m_part_data_start[i]);
        }
        return NO_BLOCK;
    }

    uint32_t m_part_phys_start[PARTITIONS] = {};
    uint32_t m_part_data_start[PARTITIONS] = {};
    uint32_t m_part_data_blocks[PARTITIONS] = {};
};

REGISTER_BB_SCHEME(213, "MTK_MTD_MP", "BBMgr_MTK_MTD_MP", BBMgr_MTK_MTD_MP);
