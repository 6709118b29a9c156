// Partitions that all skip their bad blocks, for a target that reads a flash bad-block table
// (NfcBbtPage.h). The last partition is the table's: its top Length blocks are programmed, and
// page 0 of the last two image blocks becomes the table and its mirror, in the partition's highest
// two good blocks. The main table is programmed before all else, and a scan can read it back.
//
// Settings: those of DaVinciScheme.h, and "BBT Enabled" (0). Despite its name 0 writes the table;
// 1 makes the last partition an ordinary one.
#include "module/bbm/BbtReadBack.h"
#include "module/bbm/NfcBbtPage.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/frame/LM_Phapi.h"
#include "module/schemes/mpf/DaVinciScheme.h"

namespace {

// "BBT Enabled"
constexpr uint32_t WITH_TABLE = 0;
constexpr uint32_t WITHOUT_TABLE = 1;

// Only sectors 0 and 1 hold the bitmap.
constexpr uint32_t MOST_BLOCKS = 2 * SECTOR_BYTES * BbtBitmap::BLOCKS_PER_BYTE;
constexpr uint32_t PATTERN_COLUMN = NFC_BBT_PAGE.signature_column;
constexpr uint16_t NO_ROOM_FAIL_DATA = 0x4444;

constexpr int SEARCHED_BLOCKS = 4;
constexpr int SEARCH_LINES = 10;

} // namespace

class BBMgr_MPF_MECC final : public DaVinciScheme {
public:
    using DaVinciScheme::DaVinciScheme;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

    int GetNumBlocksPreProg() override { return WritesTable(); }
    uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[MAX_SOCKET_NUM]) override;

    int BB_InitialHandleBBMark() override { return m_read_back.Begin(); }
    int BB_TableGetNumPages() override { return SEARCHED_BLOCKS; }
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_GetBadBlockInfo(uint8_t* info) override { return m_read_back.HandOver(info); }

private:
    uint32_t LastBlock() const { return m_dev_blocks - 1; }
    uint32_t TableIndex() const { return m_partitions.UsedCount() - 1; }
    bool WritesTable() const
    {
        return m_table_switch == WITH_TABLE && m_partitions[TableIndex()].end == LastBlock();
    }
    uint32_t SearchedBlock(int index) const { return m_dev_blocks - SEARCHED_BLOCKS + index; }

    void SelectBlocks() override;
    void MapPartition(uint32_t socket, uint32_t index) override;
    void MapTableBlocks(uint32_t socket);
    uint8_t* BuildTable(uint32_t socket, BBT_COPY_E copy) const;
    void AnalyzePage(const BbtPlace& place, const uint16_t* words);

    uint32_t m_table_switch = WITH_TABLE;
    SocketPages m_table_pages;
    BbtReadBack m_read_back{*this};
};

void BBMgr_MPF_MECC::Initialize()
{
    m_table_switch = Setting("BBT Enabled", WITH_TABLE);
    PostBanner("BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d", m_table_switch);
    Require(m_table_switch <= WITHOUT_TABLE, "\"BBT Enabled\" must be 0 or 1.");
    if (m_table_switch == WITH_TABLE) {
        Require(PageBytes() >= LARGE_PAGE_BYTES, PAGE_SIZE_NOT_SUPPORTED);
        Require(m_dev_blocks <= MOST_BLOCKS, "The device has too many blocks for the BB-table.");
    }
    DaVinciScheme::Initialize();
    m_table_pages = SocketPages(*this);
    m_read_back.Allocate();
}

void BBMgr_MPF_MECC::SelectBlocks()
{
    if (m_table_switch == WITHOUT_TABLE)
        return DaVinciScheme::SelectBlocks();

    Require(m_partitions.UsedCount() > 0, "There is no partition for the BB-table.");
    Deselect(0, m_dev_blocks);
    for (uint32_t index = 0; index < TableIndex(); ++index)
        Select(m_partitions[index].start, m_partitions[index].length);
    const Partition& table = m_partitions[TableIndex()];
    Select(table.start + table.Reserve(), table.length);
    CommitSelection();

    if (!WritesTable())
        Log("Warning: the last partition does not end at block %d, the main BB-table is not written",
            LastBlock());
}

bool BBMgr_MPF_MECC::BadBlocksReadNotify()
{
    if (DaVinciScheme::BadBlocksReadNotify())
        return true;
    CheckOwnBlocks(); // the rest of the table's partition stays in place, whatever lands there
    return false;
}

void BBMgr_MPF_MECC::MapPartition(uint32_t socket, uint32_t index)
{
    if (m_table_switch == WITHOUT_TABLE || index != TableIndex())
        return DaVinciScheme::MapPartition(socket, index);
    m_partitions.CheckReserve(socket, index, m_style.shortage);
    MapTableBlocks(socket);
}

void BBMgr_MPF_MECC::MapTableBlocks(uint32_t socket)
{
    const Partition& table = m_partitions[TableIndex()];
    const uint32_t main = GoodBlockBelow(socket, table.end + 1, table.start);
    const uint32_t mirror = GoodBlockBelow(socket, main, table.start);
    if (mirror == NO_BLOCK) {
        const uint32_t bad = m_partitions.CountBadBlocks(socket, TableIndex());
        FailSocket(socket,
                   Text("Too many bad (%d) blocks in partition %d on DUT%d", bad, TableIndex(),
                        Shown(socket)),
                   {.address = bad, .data = NO_ROOM_FAIL_DATA});
        return;
    }

    m_dwBlockMap.Set(socket, LastBlock(), main);
    if (WritesTable())
        m_dwBlockMap.Set(socket, LastBlock() - 1, mirror);
    if (main != LastBlock())
        Log("Mapped socket: %d  BB/PP-table blocks to: %d ", Shown(socket), main);
}

uint32_t BBMgr_MPF_MECC::GetPreProgBlock(uint32_t, uint32_t phys[MAX_SOCKET_NUM])
{
    BlockNumTranslate(LastBlock(), phys);
    Log("PreProgram (BB-table) Block # %d ", LastBlock());
    return LastBlock();
}

void BBMgr_MPF_MECC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                 uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (m_table_switch == WITHOUT_TABLE || block < m_dev_blocks - BBT_MIRROR || page != 0)
        return;

    Log("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", block, page, PageBytes(), m_table_switch);
    mode = DATA_MODE_SET;
    for (const uint32_t socket : SOCKETS) {
        if (IsActive(socket))
            data[socket] = BuildTable(socket, BbtCopyOf(block, m_dev_blocks));
    }
    LogAt(1, "Added BB-TABLE in image.bin %d %d %x %x", block, page, data[0][PATTERN_COLUMN],
          data[0][PATTERN_COLUMN + 1]);
}

// On a 16-bit bus the codes are those of the swapped bytes, and are not swapped themselves.
uint8_t* BBMgr_MPF_MECC::BuildTable(uint32_t socket, BBT_COPY_E copy) const
{
    const Bytes page = m_table_pages.Fresh(socket);
    NFC_BBT_PAGE.PutSignature(page, copy);
    const NfcCode empty_code = ecc::calc_ecc(page.data());
    LogNfcCode(*this, 1, "ecc-SanityChk %X %X %X %X %X %X %X %X %X", empty_code);
    CheckEmptyTableCode(*this, empty_code, copy);

    NFC_BBT_PAGE.MarkAllLogged(page, copy, *this, socket);
    SwapIfWideBus(page);
    const NfcCode first_code = InsertECCInSector(page, 0);
    const NfcCode second_code = InsertECCInSector(page, 1);
    LogNfcCode(*this, 2, "ecc-tbl0Check %X %X %X %X %X %X %X %X %X", first_code);
    LogNfcCode(*this, 1, "ecc-tbl1Check %X %X %X %X %X %X %X %X %X", second_code);
    return page.data();
}

int BBMgr_MPF_MECC::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index >= SEARCHED_BLOCKS)
        return 0;
    block = static_cast<int>(SearchedBlock(index));
    page = 0;
    return 1;
}

int BBMgr_MPF_MECC::BB_TableAnalyzeResult(int index, uint16_t** data)
{
    const Text line("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index,
                    SearchedBlock(index), m_mainarea_sz_words);
    if (index == 0)
        LogAt(1, "%s", line.c_str());
    if (index < SEARCH_LINES)
        LogAt(3, "%s", line.c_str());
    if (index >= SEARCHED_BLOCKS)
        return 0;

    for (const uint32_t socket : SOCKETS) {
        if (IsActive(socket))
            AnalyzePage({socket, index, SearchedBlock(index)}, data[socket]);
    }
    return 1;
}

// Only the main table counts, by its signature alone. Where it has reserved its own block as bad,
// the last block is selected again, but only at a debug level above 0.
void BBMgr_MPF_MECC::AnalyzePage(const BbtPlace& place, const uint16_t* words)
{
    const Bytes page = m_read_back.Flexmemcpy(words);
    LogAt(2, "BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x",
          place.socket, place.block, place.index, m_mainarea_sz_words, ActiveDUTMaskGet(),
          place.socket, GetU8(page, PATTERN_COLUMN), GetU8(page, PATTERN_COLUMN + 1));
    if (NFC_BBT_PAGE.CopyIn(page) != BBT_MAIN)
        return;

    m_read_back.LogSignature(place, 1);
    if (m_read_back.Take(place, page, NFC_BBT_PAGE.bitmap) && m_debug_level != 0)
        m_read_back.SwitchLogged(place, LastBlock(), true);
}

REGISTER_BB_SCHEME(234, "MPF MECC", "BBMgr_MPF_MECC", BBMgr_MPF_MECC);
