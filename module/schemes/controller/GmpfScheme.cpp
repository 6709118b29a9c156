// The set-up of the generic multi-partition schemes, and their answers to the algorithm.
#include "module/schemes/controller/GmpfScheme.h"

namespace {

// The partition settings are read and checked once, and the mark table, the block map and the
// selection are set up after them, since they build on the partitions or the device's geometry.
// Later queries are answered from that state: translation goes through m_block_map, which is
// refilled after a scan, and table pages read back go to the scheme's AnalyzeTablePage. m_style
// holds the numbers and messages in which the schemes differ.
constexpr uint32_t PARTITIONS = 16;

// Log lines show the two bytes at which an i.MX page has its signature.
constexpr uint32_t SHOWN_COLUMN = 512;

} // namespace

// A scheme that reads "BBT Enabled" must do so before this call, because RequireLargePageTable
// tests m_bbt_enabled during the layout check.
void GmpfScheme::Initialize()
{
    BBMgr_Qualcomm::Initialize();
    m_page_buf = SocketPages(*this);
    m_read_back.Allocate();

    ReadPartitions();
    CheckTableLayout();
    m_bbmark_table = BuildMarkTable();
    m_block_map = BlockMap(*this);
    SelectBlocks();
}

void GmpfScheme::ReadPartitions()
{
    m_partitions = PartitionTable(*this, PARTITIONS);
    for (uint32_t index = 0; index < PARTITIONS; ++index) {
        m_partitions[index] = PartitionTable::ReadOne(*this, index);
        // Checked inside the loop, as the overlap rule needs the entry before it to be read
        // already.
        CheckPartition(index);
    }
    max_partitions = m_partitions.UsedCount();
}

// A partition behind an unused one overlaps that one's End of 0xFFFFFFFF.
void GmpfScheme::CheckPartition(uint32_t index) const
{
    const Partition& partition = m_partitions[index];
    if (!partition.IsUsed() && partition.end == Partition::UNUSED)
        return;

    constexpr PartitionRules RULES;
    Require(partition.end < m_dev_blocks, PartitionTable::END_PAST_DEVICE);
    Require(partition.start <= partition.end, RULES.bad_start);
    // A style without this message lets Length exceed the size, as GmpfHammingScheme does.
    if (m_style.bad_length != nullptr)
        Require(partition.length <= partition.Size(), m_style.bad_length);
    Require(index == 0 || partition.start > m_partitions[index - 1].end, RULES.overlap);
}

// With fewer blocks than TOP_BLOCKS, the lower limit in PlacePairInTopBlocks, top + 1 -
// TOP_BLOCKS, would wrap below zero.
void GmpfScheme::CheckTableLayout() const
{
    const uint32_t blocks = HasTableArea() ? TableArea().end + 1 : m_dev_blocks;
    Require(blocks >= TOP_BLOCKS, NO_ROOM_FOR_TABLES);
}

// A pre-programmed block beyond the image is written even if it is not selected.
void GmpfScheme::RequireLargePageTable(uint32_t most_blocks) const
{
    const bool selects_tables = HasTableArea() && TableArea().end >= MirrorBlock();
    // The limits hold only where a table may be written, so a job without one can use other page
    // sizes.
    if (m_bbt_enabled != 0 || (!selects_tables && m_style.pre_programmed == 0))
        return;
    Require(MainBytes() == LARGE_MAIN_BYTES && m_spare_sz_bytes == LARGE_SPARE_BYTES,
            "The BB table needs pages of 2048 + 64 bytes.", ALG_ERROR_INCOMPATIBLE);
    Require(m_dev_blocks <= most_blocks, "The device has more blocks than the BB table holds.",
            ALG_ERROR_INCOMPATIBLE);
}

MarkTable GmpfScheme::BuildMarkTable() const
{
    MarkTable table(*this, MarkTable::USUAL_ENTRIES, {},
                    "device data width specified nither 16 nor 8!?");
    // A small page on a 16-bit bus gets both marks, one on an 8-bit bus only SMALL_PAGE_MARK, and
    // larger pages only column 0.
    const bool small_page = MainBytes() == SMALL_MAIN_BYTES;
    if (small_page)
        table.Add(SMALL_PAGE_MARK);
    if (!small_page || IsWideBus())
        table.Add(0);
    table.AddSettings();
    return table;
}

void GmpfScheme::SelectBlocks()
{
    Deselect(0, m_dev_blocks);
    for (uint32_t index = 0; index < OrdinaryPartitions(); ++index)
        Select(m_partitions[index].start, m_partitions[index].length);
    SelectTableBlocks();
    CommitSelection();
    m_pre_programmed_selected = IsSelected(MainTableBlock());
}

void GmpfScheme::SelectTableBlocks() const
{
    // The Length counts down from the area's end: with End 1023 and Length 4, blocks 1020 to 1023
    // are selected.
    if (HasTableArea())
        Select(TableArea().end + 1 - TableArea().length, TableArea().length);
}

void GmpfScheme::UpdateDebugLevel()
{
    m_debug_level = Setting("Debug Messages in Eventlog", m_debug_level);
}

bool GmpfScheme::IsGeneratedTable(uint32_t block) const
{
    // With 1024 blocks and two copies these are 1022 and 1023; with no copies the bound is 1024,
    // which no block reaches.
    return m_bbt_enabled == 0 && block >= m_dev_blocks - m_style.table_copies;
}

bool GmpfScheme::IsPreProgrammed(uint32_t block) const
{
    return block >= m_dev_blocks - m_style.pre_programmed;
}

// The algorithm deselects what it has pre-programmed, and selects it again only after the next
// scan has been judged.
bool GmpfScheme::IsProgrammed(uint32_t block) const
{
    // One flag, taken from the main table's block, answers for the mirror too if that is
    // pre-programmed.
    return IsPreProgrammed(block) ? m_pre_programmed_selected : IsSelected(block);
}

void GmpfScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    Require(block < m_dev_blocks, "Wrong Block # Passed In", ALG_ERROR_INCOMPATIBLE);
    m_block_map.Translate(block, phys);
}

uint32_t GmpfScheme::GetPreProgBlock(uint32_t index, uint32_t phys[MAX_SOCKET_NUM])
{
    // With two pre-programmed blocks, index 1 gives the block below the main table; with one, the
    // index is ignored. The result is the logical block, and phys gets the places on the parts.
    const uint32_t block = MainTableBlock() - (m_style.pre_programmed > 1 ? index : 0);
    BlockNumTranslate(block, phys);
    AnnouncePreProgram(block);
    return block;
}

void GmpfScheme::AnnouncePreProgram(uint32_t block) const
{
    Log(m_style.pre_program_line, block);
}

void GmpfScheme::LogTableAdded(uint32_t block, uint32_t page, const uint8_t* first_page) const
{
    LogAt(1, "Added BB-TABLE in image.bin %d %d %x %x", block, page, first_page[SHOWN_COLUMN],
          first_page[SHOWN_COLUMN + 1]);
}

int GmpfScheme::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index >= BB_TableGetNumPages())
        return 0;
    block = static_cast<int>(SearchedBlock(index));
    page = 0;
    return 1;
}

int GmpfScheme::BB_TableAnalyzeResult(int index, uint16_t** data)
{
    if (index >= BB_TableGetNumPages())
        return 0;
    for (const uint32_t socket : SOCKETS) {
        // The place uses the same SearchedBlock(index) that BB_TableQueryPage gave out, so both
        // must be called with the same index for a page.
        if (IsActive(socket))
            AnalyzeTablePage({socket, index, SearchedBlock(index)},
                             m_read_back.Flexmemcpy(data[socket]));
    }
    return 1;
}
