// Version 2.1 of the Qualcomm partition scheme for the NComputing L300. Partition 0 holds copies of
// the boot loader at fixed blocks, from Start to just below End: nothing moves there, and a copy
// that meets a bad block is left out. Block 7 must be good.
//
// Settings: those of version 2.1; "BB Mark position" counts bus words.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_QualcommMPF_21.h"

#include <algorithm>

namespace {

constexpr uint32_t BOOT_PARTITION = 0;
constexpr uint32_t REQUIRED_GOOD_BLOCK = 7;

constexpr PartitionScheme::Style STYLE = {
    .rules = {.order = PartitionRules::ANY_ORDER,
              .unused = PartitionRules::UNUSED_ANYWHERE,
              .may_be_empty = true},
    .shortage = PartitionTable::SHORTAGE_ON_DUT,
    .dtor_line = "BBMgr_NC_L300_04: dtor\n",
};

class BBMgr_NC_L300_04 final : public BBMgr_QualcommMPF_21 {
public:
    explicit BBMgr_NC_L300_04(const BB_SCHEME_PARAMS& params) : BBMgr_QualcommMPF_21(params, STYLE)
    {}

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BBMgr_QualcommMPF_21::PageDataGet(block, page, mode, data, window);
        if (m_partitions[BOOT_PARTITION].Holds(block))
            m_dwBlockMap.LeaveOutUnmapped(block, mode, data);
    }

private:
    PartitionTable ReadPartitions() override
    {
        PartitionTable partitions = BBMgr_QualcommMPF_21::ReadPartitions();
        Require(partitions[BOOT_PARTITION].IsUsed(), STYLE.rules.bad_start);
        return partitions;
    }

    uint32_t MarkWordOf(uint32_t position) const override { return position; }

    void MapPartition(uint32_t socket, uint32_t index) override
    {
        const Partition& partition = m_partitions[index];
        if (index == BOOT_PARTITION)
            return MapOneToOne(socket, partition);

        m_partitions.CheckReserve(socket, index, STYLE.shortage);
        if (IsFirstAfterBootPartition(index) && IsListedBad(socket, REQUIRED_GOOD_BLOCK))
            FailSocket(socket, Text("Block#7 is bad on DUT%d \n", Shown(socket)));
        MapSkipping(socket, partition);
    }

    bool IsFirstAfterBootPartition(uint32_t index) const
    {
        return std::find_if(m_partitions.begin() + 1, m_partitions.end(),
                            [](const Partition& partition) { return partition.IsUsed(); }) ==
               &m_partitions[index];
    }

    void MapOneToOne(uint32_t socket, const Partition& partition)
    {
        for (uint32_t block = partition.start; block < partition.end; ++block) {
            const uint32_t phys = WithoutPrefix(block);
            m_dwBlockMap.Set(socket, block, IsListedBad(socket, phys) ? NO_BLOCK : phys);
        }
    }

    // With a prefix the walk begins below Start and skips bad blocks there too, but in all no more
    // than the part has from Start on. Data that so lands on a bad block fails the own-block check.
    void MapSkipping(uint32_t socket, const Partition& partition)
    {
        uint32_t skips_left = CountBadBlocks(socket, partition.start, m_dev_blocks - 1);
        uint32_t phys = partition.start - m_DataOffsetBlocks; // wraps for blocks of the prefix
        for (uint32_t block = partition.start; block <= partition.end; ++block) {
            for (; skips_left > 0 && IsListedBad(socket, phys); --skips_left)
                ++phys;
            m_dwBlockMap.Set(socket, block, phys++);
        }
    }
};

} // namespace

REGISTER_BB_SCHEME(182, "NComputing L300 0.4", "BBMgr_NC_L300_04", BBMgr_NC_L300_04);
