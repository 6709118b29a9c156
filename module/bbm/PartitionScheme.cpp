/*
 * Reads and checks the partition table once, settles the block selection, and creates a block map
 * that is refilled after each scan that leaves a socket. Translation is then a plain lookup in
 * that map. Initialize must run before the first scan, which needs both the partitions and the
 * map.
 */
#include "module/bbm/PartitionScheme.h"

#include "platform/console.h"

PartitionScheme::~PartitionScheme()
{
    if (m_style.dtor_line != nullptr)
        dbgprintf("%s", m_style.dtor_line);
}

void PartitionScheme::Initialize()
{
    BBMgr_Qualcomm::Initialize();
    m_partitions = ReadPartitions();
    m_partitions.Check(m_style.rules);
    SelectBlocks();
    m_dwBlockMap = BlockMap(*this);
    if (MarkTable table = BuildMarkTable(); m_style.offers_mark_table)
        m_BBMarkArray = std::move(table);
}

std::optional<uint32_t> PartitionScheme::FindPrinted(const char* name, const char* line) const
{
    const std::optional<uint32_t> value = FindSetting(name);
    if (value)
        dbgprintf(line, *value);
    return value;
}

PartitionTable PartitionScheme::ReadPartitions()
{
    return PartitionTable::Read(*this, m_style.count, m_style.names);
}

MarkTable PartitionScheme::BuildMarkTable()
{
    return MarkTable::FromSettings(
        *this, MarkTable::EntriesForSpareArea(*this, m_style.largest_main_bytes));
}

bool PartitionScheme::BadBlocksReadNotify()
{
    // True from the base ends the power-up, so the map is not refilled.
    if (BBMgr_Qualcomm::BadBlocksReadNotify())
        return true;
    // The own-block check asks BlockNumTranslate, so the map must be filled first.
    MapBlocks();
    CheckOwnBlocks();
    return false;
}

void PartitionScheme::MapBlocks()
{
    for (const uint32_t socket : SOCKETS)
        m_partitions.MapAll(m_dwBlockMap, socket, m_style.shortage);
}

void PartitionScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    m_dwBlockMap.Translate(block, phys);
}
