// The partition core for a Broadcom processor, which sees the flash's byte address A at
// (A ^ 0x1FC00000) - start offset, so that its reset vector finds the first block. The partitions
// and the image count blocks as the processor does, and bad blocks are skipped in that order too.
// On a part of 512 MB, block b of the one is block b ^ 0xFE0 of the other.
//
// Settings: "QMP Partition n Start", "... End" and "... Length" for n = 1 to 16, all required.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"
#include "platform/console.h"

#include <algorithm>

namespace {

constexpr PartitionScheme::Style STYLE = {.shortage = PartitionTable::SHORTAGE_ON_DUT,
                                          .dtor_line = "BBMgr_BH200_Broadcom: dtor\n"};

constexpr uint32_t ADDRESS_XOR = 0x1FC00000;
constexpr uint32_t WINDOW_END = 0x20000000;

// A part that fits one of these sizes is seen in that much of the window's top.
constexpr uint32_t SMALLER_WINDOWS[] = {0x08000000, 0x10000000};

uint32_t StartOffsetFor(uint32_t device_bytes)
{
    for (const uint32_t size : SMALLER_WINDOWS) {
        if (device_bytes <= size)
            return WINDOW_END - size;
    }
    return 0;
}

class BBMgr_BH200_Broadcom final : public PartitionScheme {
public:
    explicit BBMgr_BH200_Broadcom(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE)
    {}

    void Initialize() override
    {
        PartitionScheme::Initialize();
        m_dwStartOffset = StartOffsetFor(BlockMainBytes() * m_dev_blocks);
        dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", m_dev_blocks, m_dwStartOffset);
    }

private:
    MarkTable BuildMarkTable() override { return {}; }

    uint32_t Remapped(uint32_t phys) const
    {
        return (((phys * BlockMainBytes()) ^ ADDRESS_XOR) - m_dwStartOffset) / BlockMainBytes();
    }

    uint32_t Physical(uint32_t remapped) const
    {
        return ((remapped * BlockMainBytes() + m_dwStartOffset) ^ ADDRESS_XOR) / BlockMainBytes();
    }

    void MapBlocks() override
    {
        for (const uint32_t socket : SOCKETS) {
            m_dwBlockMap.Fill(socket, NO_BLOCK);
            for (uint32_t index = 0; index < m_partitions.UsedCount(); ++index) {
                const Partition& partition = m_partitions[index];
                m_partitions.CheckReserve(socket, index, STYLE.shortage,
                                          CountBadBlocksIn(socket, partition));
                // The processor cannot reach a partition beyond its window.
                if (partition.start < WINDOW_END / BlockMainBytes())
                    MapPartition(socket, partition);
            }
        }
    }

    uint32_t CountBadBlocksIn(uint32_t socket, const Partition& partition) const
    {
        return std::ranges::count_if(BadBlocks(socket), [&](const BadBlkTable& entry) {
            return partition.Holds(Remapped(entry.bad_block));
        });
    }

    void MapPartition(uint32_t socket, const Partition& partition)
    {
        uint32_t candidate = partition.start;
        for (uint32_t block = partition.start; block <= partition.end; ++block) {
            while (IsListedBad(socket, Physical(candidate)))
                ++candidate;
            m_dwBlockMap.Set(socket, block, Physical(candidate++));
        }
    }

    uint32_t m_dwStartOffset = 0; // in bytes
};

} // namespace

REGISTER_BB_SCHEME(86, "BroadCom XOR Remapping", "BBMgr_BH200_Broadcom", BBMgr_BH200_Broadcom);
