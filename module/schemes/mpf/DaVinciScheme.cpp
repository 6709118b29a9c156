#include "module/schemes/mpf/DaVinciScheme.h"

#include "module/frame/BuildTime.h"

namespace {

constexpr PartitionScheme::Style STYLE = {
    .rules = {.order = PartitionRules::BLOCKS_APART, .unused = PartitionRules::UNUSED_LAST_OR_ALL},
    .shortage = PartitionTable::SHORTAGE_ON_DUT,
};

} // namespace

DaVinciScheme::DaVinciScheme(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

void DaVinciScheme::PostBanner(const char* format, uint32_t setting)
{
    m_debug_level = Setting("Debug Messages in Eventlog", 1);
    Log(format, BUILD_DATE, BUILD_TIME, setting, m_debug_level);
}

PartitionTable DaVinciScheme::ReadPartitions()
{
    PartitionTable table = PartitionScheme::ReadPartitions();
    for (const Partition& partition : table)
        Require(partition.IsUsed() || partition.end == Partition::UNUSED, STYLE.rules.bad_start);
    return table;
}

void DaVinciScheme::SelectBlocks()
{
    m_partitions.SelectOnlyData();
    CommitSelection();
}

// An 8-bit part with small pages is judged by spare byte 5 alone.
MarkTable DaVinciScheme::BuildMarkTable()
{
    if (WordBytes() != 1 || MainBytes() != SMALL_MAIN_BYTES) {
        return MarkTable::FromSettings(*this, MarkTable::USUAL_ENTRIES,
                                       "device data width specified nither 16 nor 8!?");
    }
    MarkTable table(*this, MarkTable::USUAL_ENTRIES, {SMALL_PAGE_MARK});
    table.AddSettings();
    return table;
}

bool DaVinciScheme::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    MapBlocks();
    m_partitions.PrintPartitionTables();
    for (const uint32_t socket : SOCKETS_AS_SHOWN)
        PrintMappedBlocks(socket);
    return false;
}

void DaVinciScheme::MapBlocks()
{
    for (const uint32_t socket : SOCKETS) {
        m_dwBlockMap.SetIdentity(socket);
        for (uint32_t index = 0; index < m_partitions.UsedCount(); ++index)
            MapPartition(socket, index);
    }
}

void DaVinciScheme::MapPartition(uint32_t socket, uint32_t index)
{
    m_partitions.CheckReserve(socket, index, STYLE.shortage);
    m_partitions.MapSkipping(m_dwBlockMap, socket, index);
}

void DaVinciScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    Require(block < m_dev_blocks, "Wrong Block # Passed In", ALG_ERROR_INCOMPATIBLE);
    m_dwBlockMap.Translate(block, phys);
}

void DaVinciScheme::PrintMappedBlocks(uint32_t socket) const
{
    for (const BadBlkTable& entry : BadBlocks(socket))
        PrintMappedBlock(socket, entry.bad_block);
}

void DaVinciScheme::PrintMappedBlock(uint32_t socket, uint32_t block) const
{
    Log("SKT:%d, Blocks mapped %d --> %d", Shown(socket), block, m_dwBlockMap.Get(socket, block));
}
