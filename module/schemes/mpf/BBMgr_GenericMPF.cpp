#include "module/schemes/mpf/BBMgr_GenericMPF.h"

#include "module/bbm/Registration.h"
#include "module/frame/BuildTime.h"

namespace {

constexpr uint32_t MARK_TABLE_ENTRIES = 7;

constexpr PartitionScheme::Style STYLE = {
    .rules = {.order = PartitionRules::ANY_ORDER,
              .unused = PartitionRules::UNUSED_ANYWHERE,
              .may_be_empty = true,
              .bad_start = "Partition Start Address is invalid value.",
              .bad_length = "Partition Length is invalid value."},
    .shortage = PartitionTable::SHORTAGE_ON_DUT,
    .dtor_line = "BBMgr_GenericMPF: dtor\n",
};

} // namespace

BBMgr_GenericMPF::BBMgr_GenericMPF(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE)
{}

PartitionTable BBMgr_GenericMPF::ReadPartitions()
{
    Log("Generic Multiple Partition was built on %s %s", BUILD_DATE, BUILD_TIME);
    PartitionTable partitions = PartitionScheme::ReadPartitions();
    for (const Partition& partition : partitions) {
        if (!partition.IsUsed())
            continue;
        Require(partition.start <= m_dev_blocks, STYLE.rules.bad_start);
        Require(partition.length <= m_dev_blocks - partition.start, STYLE.rules.bad_length);
    }
    return partitions;
}

void BBMgr_GenericMPF::SelectBlocks()
{
    m_partitions.SelectOnlyData();
    CommitSelection();
}

MarkTable BBMgr_GenericMPF::BuildMarkTable()
{
    return MarkTable(*this, MARK_TABLE_ENTRIES, {0, SMALL_PAGE_MARK});
}

int BBMgr_GenericMPF::HasSpecialBBmark()
{
    return m_mainarea_sz_words <= SMALL_PAGE_WORDS;
}

REGISTER_BB_SCHEME(116, "Generic Multiple Partition", "BBMgr_GenericMPF", BBMgr_GenericMPF);
