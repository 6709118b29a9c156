// The partition core for Visteon targets whose upper partitions hold UBI volumes. UBI does without
// the last blocks of its image, so those partitions have no budget: a block that finds no good
// block inside its partition is left out on that socket.
//
// Settings: those of the Qualcomm partition scheme, but for 256 partitions; "MTD1 Start block" (0),
// from which on the partitions are UBI's. "MTD2 Start block" to "MTD4 Start block" are only shown.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"
#include "platform/console.h"

namespace {

constexpr PartitionScheme::Style STYLE = {.count = 256, .dtor_line = "BBMgr_Visteon_UBI: dtor\n"};

class BBMgr_Visteon_UBI final : public PartitionScheme {
public:
    explicit BBMgr_Visteon_UBI(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

    void Initialize() override
    {
        PartitionScheme::Initialize();
        PrintGaps();
        m_MTD1_StartBLK = FindPrinted("MTD1 Start block", "m_MTD1_StartBLK=%x\n").value_or(0);
        FindPrinted("MTD2 Start block", "m_MTD2_StartBLK=%x\n");
        FindPrinted("MTD3 Start block", "m_MTD3_StartBLK=%x\n");
        FindPrinted("MTD4 Start block", "m_MTD4_StartBLK=%x\n");
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        RequireInRange(block < NumBlocksProgGet() && page < m_pages_per_blk);
        PartitionScheme::PageDataGet(block, page, mode, data, window);
        m_dwBlockMap.LeaveOutUnmapped(block, mode, data);
    }

private:
    void PrintGaps() const
    {
        for (uint32_t index = m_partitions.size(); index-- > 0;) {
            if (index == 0 || (!IsPartitionUsed(index) && IsPartitionUsed(index - 1)))
                dbgprintf("m_dwPad[%d]=%x\n", index, m_partitions.GapBelow(index));
            if (IsPartitionUsed(index) && index + 1 < m_partitions.size())
                dbgprintf("PassCCCCC\n");
        }
    }

    void MapBlocks() override
    {
        for (const uint32_t socket : SOCKETS) {
            m_dwBlockMap.Fill(socket, NO_BLOCK);
            for (uint32_t index = 0; index < m_partitions.size() && IsPartitionUsed(index);
                 ++index) {
                if (m_partitions[index].start < m_MTD1_StartBLK)
                    m_partitions.CheckReserve(socket, index, STYLE.shortage);
                m_partitions.MapSkipping(m_dwBlockMap, socket, index);
                UnmapSurplus(socket, m_partitions[index]);
            }
        }
    }

    void UnmapSurplus(uint32_t socket, const Partition& partition)
    {
        for (uint32_t block = partition.start; block <= partition.end; ++block) {
            const uint32_t phys = m_dwBlockMap.Get(socket, block);
            if (phys <= partition.end)
                continue;
            m_dwBlockMap.Set(socket, block, NO_BLOCK);
            if (phys >= m_MTD1_StartBLK)
                dbgprintf("m_dwBlockMap[3][%x]=%x\n", block, NO_BLOCK);
        }
    }

    uint32_t m_MTD1_StartBLK = 0;
};

} // namespace

REGISTER_BB_SCHEME(276, "BBM_Visteon_UBI", "BBMgr_Visteon_UBI", BBMgr_Visteon_UBI);
