#include "module/schemes/mpf/UbiScheme.h"

#include "module/bbm/PartitionTable.h"
#include "platform/console.h"

UbiScheme::~UbiScheme()
{
    dbgprintf("%s", m_texts.dtor);
}

void UbiScheme::Initialize()
{
    dbgprintf("%s", m_texts.initialize);
    PrintState();
    BadBlockMgr::Initialize();
    m_header = UbiImageHeader(*this, CommonBlocks(), m_texts.numbers_flags);
    m_tot_img_blks = m_tot_real_img_blks = m_header.FilledBlocks();
    PrintFilledBlocks();
    PlaceFormatBlocks();

    m_dwBlockMap = BlockMap(*this);
    m_TemplatePage = Allocate(std::ranges::distance(m_header) * PageBytes(), ERASED_BYTE);
    for (const UbiRecord& record : m_header)
        LoadTemplate(record);
    dbgprintf("%s", m_texts.loaded);
    SelectBlocks();
}

void UbiScheme::PrintFilledBlocks() const
{
    dbgprintf("m_tot_real_img_blks = %d\n", m_tot_real_img_blks);
}

void UbiScheme::PrintTotals() const
{
    dbgprintf("m_tot_img_blks = %d\n", m_tot_img_blks);
    UbiScheme::PrintFilledBlocks();
}

void UbiScheme::PlaceFormatBlocks()
{
    for (UbiRecord& record : m_header) {
        if (!record.IsUbi())
            continue;
        record.format_start = m_tot_img_blks;
        m_tot_img_blks += record.SpareBlocks();
        Assert(record.format_start < CommonBlocks(), "assert failed: dwSt < m_img_blocks");
        record.format_end = FitFormatBlocks(m_tot_img_blks);
        dbgprintf("ubi: %d, dwSt = %d, PSize = %d, LSize = %d, dwEnd = %d\n", record.number,
                  record.format_start, record.PSize, record.LSize, record.format_end);
    }
    for (const UbiRecord& record : m_header)
        dbgprintf(m_texts.format_range, record.number, record.format_start, record.format_end);
    PrintTotals();
}

// The data of plain partitions stays as the job has selected it.
void UbiScheme::SelectBlocks() const
{
    Deselect(0);
    CommitSelection();
    SelectUbiPartitions();
    if (m_tot_img_blks < m_img_blocks)
        Deselect(m_tot_img_blks, m_img_blocks - m_tot_img_blks);
    CommitSelection();
}

void UbiScheme::SelectUbiPartitions() const
{
    for (const UbiRecord& record : m_header) {
        if (!record.IsUbi())
            continue;
        Select(record.DataStart(), record.LSize);
        CommitSelection();
        Select(record.format_start, record.format_end - record.format_start);
        CommitSelection();
    }
}

bool UbiScheme::BadBlocksReadNotify()
{
    dbgprintf("%s", m_texts.bad_blocks_read);
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    dbgprintf("%s", m_texts.map_blocks);
    for (const uint32_t socket : SOCKETS)
        MapBlocks(socket);
    return false;
}

void UbiScheme::MapBlocks(uint32_t socket)
{
    m_dwBlockMap.Fill(socket, NO_BLOCK);
    for (const UbiRecord& record : m_header) {
        if (record.IsUsed())
            MapData(socket, record);
    }
    for (const UbiRecord& record : m_header) {
        if (record.IsUbi())
            MapFormatBlocks(socket, record);
    }
}

void UbiScheme::MapData(uint32_t socket, const UbiRecord& record)
{
    const uint32_t phys_end = record.PStart + record.PSize;
    if (CountBadBlocks(socket, record.PStart, phys_end - 1) > record.SpareBlocks())
        FailSocket(socket, Text(PartitionTable::SHORTAGE_ON_SKT, record.number, Shown(socket)));
    dbgprintf("part: %d, logBlock = %d, logEnd = %d, PhyBlock = %d, phyEnd = %d\n", record.number,
              record.DataStart(), record.DataEnd(), record.PStart, phys_end);
    Assert(record.DataEnd() < m_dev_blocks, "assert failed: endPart<m_dev_blocks");
    m_dwBlockMap.SetSkipping(socket, record.DataStart(), record.LSize, record.PStart);
}

// Each bad block of the partition leaves one format block without a place.
void UbiScheme::MapFormatBlocks(uint32_t socket, const UbiRecord& record)
{
    dbgprintf("ubi: %d, dwSt = %d, dwNextSt = %d\n", record.number, record.format_start,
              record.format_start + record.SpareBlocks());
    const uint32_t after_data = m_dwBlockMap.Get(socket, record.DataEnd() - 1) + 1;
    m_dwBlockMap.SetSkipping(socket, record.format_start, record.format_end - record.format_start,
                             after_data);

    for (uint32_t block = record.format_start; block < record.format_end; ++block) {
        const uint32_t phys = m_dwBlockMap.Get(socket, block);
        if (phys < record.PStart + record.PSize)
            continue;
        dbgprintf("m_dwBlockMap[%d][%d] = %d --> ", socket, block, phys);
        dbgprintf("m_dwBlockMap[%d][%d] = %d\n", socket, block, NO_BLOCK);
        m_dwBlockMap.Set(socket, block, NO_BLOCK);
    }
}

Bytes UbiScheme::TemplatePage(const UbiRecord& record) const
{
    return Slice(m_TemplatePage, record.number * PageBytes(), PageBytes());
}

const UbiRecord* UbiScheme::DataOwner(uint32_t block) const
{
    for (const UbiRecord& record : m_header) {
        if (record.IsUbi() && block >= record.DataStart() && block < record.DataEnd())
            return &record;
    }
    return nullptr;
}

const UbiRecord* UbiScheme::FormatOwner(uint32_t block) const
{
    for (const UbiRecord& record : m_header) {
        if (block >= record.format_start && block < record.format_end)
            return &record;
    }
    return nullptr;
}

void UbiScheme::HandOutTemplate(const UbiRecord& record, uint32_t block, DATA_MODE_E& mode,
                                uint8_t* data[MAX_SOCKET_NUM]) const
{
    HandOutToAll(TemplatePage(record).data(), mode, data);
    for (const uint32_t socket : SOCKETS) {
        if (m_dwBlockMap.Get(socket, block) != NO_BLOCK)
            continue;
        LeaveOut(socket, mode, data);
        dbgprintf("Skip to program on skt %d: block_num == %d && page_num == %d\n", socket, block,
                  0);
    }
}
