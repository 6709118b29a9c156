#include "module/schemes/mpf/BBMgr_QualcommMPF_21.h"

#include "module/bbm/Registration.h"

#include <algorithm>

namespace {

constexpr PartitionScheme::Style STYLE = {
    .rules = {.order = PartitionRules::ANY_ORDER,
              .unused = PartitionRules::UNUSED_ANYWHERE,
              .may_be_empty = true,
              .may_be_overfull = true},
    .shortage = PartitionTable::SHORTAGE_ON_DUT,
    .dtor_line = "BBMgr_QualcommMPF_21: dtor\n",
};

} // namespace

BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21(const BB_SCHEME_PARAMS& params)
    : PartitionScheme(params, STYLE)
{}

PartitionTable BBMgr_QualcommMPF_21::ReadPartitions()
{
    const uint32_t count = RequiredSetting(COUNT_SETTING);
    Require(count > 0, "Image Error: Number of Partitions set to 0.");
    Require(count <= m_dev_blocks, "Image Error: Number of Partitions exceeds device size.");

    const uint32_t offset_words = RequiredSetting(DATA_OFFSET_SETTING);
    const uint32_t block_words = BlockBytes() / WordBytes();
    Require(offset_words % block_words == 0,
            "This algorithm only supports data beginning at a block offset.");
    m_DataOffsetBlocks = offset_words / block_words;

    return PartitionTable::Read(*this, count, NAMES);
}

uint32_t BBMgr_QualcommMPF_21::WithoutPrefix(uint32_t block) const
{
    return block >= m_DataOffsetBlocks ? block - m_DataOffsetBlocks : NO_BLOCK;
}

bool BBMgr_QualcommMPF_21::CarriesData(uint32_t block) const
{
    const uint32_t place = WithoutPrefix(block);
    return place != NO_BLOCK && std::ranges::any_of(m_partitions, [&](const Partition& partition) {
               return place >= partition.start && place - partition.start < partition.length;
           });
}

void BBMgr_QualcommMPF_21::SelectBlocks()
{
    for (uint32_t block = 0; block < m_dev_blocks; ++block) {
        if (!CarriesData(block))
            Deselect(block);
    }
    CommitSelection();
}

MarkTable BBMgr_QualcommMPF_21::BuildMarkTable()
{
    const uint32_t factory_mark =
        MainBytes() == SMALL_MAIN_BYTES && !IsWideBus() ? SMALL_PAGE_MARK : 0;
    return MarkTable(*this, MarkTable::USUAL_ENTRIES,
                     {factory_mark, MarkWordOf(Setting("BB Mark position", factory_mark))});
}

void BBMgr_QualcommMPF_21::MapBlocks()
{
    for (const uint32_t socket : SOCKETS) {
        m_dwBlockMap.Fill(socket, NO_BLOCK);
        for (uint32_t index = 0; index < m_partitions.size(); ++index) {
            if (IsPartitionUsed(index))
                MapPartition(socket, index);
        }
    }
}

// The map covers the image blocks Start to End. With a prefix, the first of them belong below
// Start, and go there without skipping.
void BBMgr_QualcommMPF_21::MapPartition(uint32_t socket, uint32_t index)
{
    m_partitions.CheckReserve(socket, index, m_style.shortage);

    const Partition& partition = m_partitions[index];
    const uint32_t below = std::min(m_DataOffsetBlocks, partition.Size());
    for (uint32_t block = partition.start; block < partition.start + below; ++block)
        m_dwBlockMap.Set(socket, block, WithoutPrefix(block));
    m_dwBlockMap.SetSkipping(socket, partition.start + below, partition.Size() - below,
                             partition.start);
}

REGISTER_BB_SCHEME(115, "Qualcomm Multiple Partition v2.1", "BBMgr_QualcommMPF_21",
                   BBMgr_QualcommMPF_21);
