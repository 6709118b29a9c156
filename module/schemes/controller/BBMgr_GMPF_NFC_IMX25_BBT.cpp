// Partitions and a bad-block table (see GmpfScheme.h) for the i.MX25's NAND controller, whose page
// is in NfcBbtPage.h; only its first two sectors are used. The table area is four blocks, whatever
// its Length. Image blocks D-1 to D-4 go to the four highest good blocks, and the table blocks'
// other pages are written erased. Diagnostics go to the debug console.
//
//   "Bad Block Marker Offset"  a second place for the factory mark, in spare bytes
#include "module/bbm/NfcBbtPage.h"
#include "module/bbm/Registration.h"
#include "module/frame/LM_Phapi.h"
#include "module/schemes/controller/GmpfScheme.h"
#include "platform/console.h"

namespace {

constexpr uint32_t BLOCKS_PER_SECTOR = SECTOR_BYTES * BbtBitmap::BLOCKS_PER_BYTE;
constexpr uint32_t TABLE_CAPACITY = 2 * BLOCKS_PER_SECTOR;
constexpr uint32_t LONGEST_MOVE = 4;

constexpr GmpfScheme::Style STYLE = {
    .bad_length = "Partition length exceeds part size.",
    .shortage = "Not enough blocks in part %d on DUT%d \n",
    .end_assertion = "assert failed: endPart < m_dev_blocks",
    .too_many_bad = "Too many bad (%d) blocks in part %d on DUT%d",
    .pre_program_line = "PreProgram (BB-table) Block # %d \n",
};

// Stores the sector's code, prints it and answers it.
NfcCode ComputeNFC_ECC_IMX25(Bytes page, uint32_t sector)
{
    const NfcCode code = InsertECCInSector(page, sector);
    dbgprintf("ECC : ");
    for (const uint8_t byte : code)
        dbgprintf("%2X ", byte);
    dbgprintf("\n");
    return code;
}

class BBMgr_GMPF_NFC_IMX25_BBT final : public GmpfScheme {
public:
    explicit BBMgr_GMPF_NFC_IMX25_BBT(const BB_SCHEME_PARAMS& params) : GmpfScheme(params, STYLE) {}

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        GmpfScheme::PageDataGet(block, page, mode, data, window);
        if (!IsGeneratedTable(block))
            return;
        for (const uint32_t socket : SOCKETS)
            data[socket] = m_page_buf.Fresh(socket).data();
        if (page != 0)
            return;

        dbgprintf("PageDataGet Blk:%d P:%d S:%d\n", block, page, m_page_sz_bytes);
        mode = DATA_MODE_SET;
        for (const uint32_t socket : SOCKETS) {
            if (IsActive(socket))
                BuildTable(socket, BbtCopyOf(block, m_dev_blocks));
        }
        dbgprintf("Added BB-TABLE in image.bin %d %d %x %x\n", block, page, data[0][SECTOR_BYTES],
                  data[0][SECTOR_BYTES + 1]);
    }

private:
    void CheckTableLayout() const override
    {
        GmpfScheme::CheckTableLayout();
        RequireLargePageTable(TABLE_CAPACITY);
    }

    MarkTable BuildMarkTable() const override
    {
        const uint32_t usual =
            !IsWideBus() && MainBytes() == SMALL_MAIN_BYTES ? SMALL_PAGE_MARK : 0;
        const uint32_t offset = Setting("Bad Block Marker Offset", usual);
        return {*this, MarkTable::USUAL_ENTRIES, {usual, IsWideBus() ? offset / 2 : offset}};
    }

    void SelectTableBlocks() const override
    {
        if (HasTableArea())
            Select(TableArea().end + 1 - TOP_BLOCKS, TOP_BLOCKS);
    }

    void PlaceTables(uint32_t socket) override
    {
        if (!HasTableArea())
            return;
        const uint32_t lowest = std::max(TableArea().start, m_dev_blocks - TOP_BLOCKS);
        uint32_t home = m_dev_blocks;
        for (uint32_t block = m_dev_blocks; block-- > lowest;) {
            home = GoodBlockBelow(socket, home);
            m_block_map.Set(socket, block, home);
            if (home != block)
                dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", Shown(socket),
                          block, home);
            if (home == NO_BLOCK || block - home > LONGEST_MOVE)
                FailForTables(socket);
        }
        if (m_dev_blocks - lowest < TOP_BLOCKS)
            FailForTables(socket);
    }

    void PrintMaps() const override {}

    void AnnouncePreProgram(uint32_t block) const override
    {
        dbgprintf(m_style.pre_program_line, block);
    }

    // On a 16-bit bus the codes are over the exchanged bytes. The self-check's code is still in the
    // page then, so its first byte ends up in the last free byte, and is covered.
    void BuildTable(uint32_t socket, BBT_COPY_E copy) const
    {
        const Bytes page = m_page_buf.Page(socket);
        NFC_BBT_PAGE.PutSignature(page, copy);
        CheckEmptyTableCode(*this, ComputeNFC_ECC_IMX25(page, 0), copy);

        for (const BadBlkTable& entry : BadBlocks(socket)) {
            const uint32_t column = NFC_BBT_PAGE.bitmap.Column(entry.bad_block);
            NFC_BBT_PAGE.bitmap.MarkBad(page, entry.bad_block);
            dbgprintf("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n", Shown(socket),
                      copy, entry.bad_block, column, page[column],
                      entry.bad_block % BbtBitmap::BLOCKS_PER_BYTE);
        }
        SwapIfWideBus(page);

        ComputeNFC_ECC_IMX25(page, 0);
        if (m_dev_blocks > BLOCKS_PER_SECTOR)
            ComputeNFC_ECC_IMX25(page, 1);
    }

    void AnalyzeTablePage(const BbtPlace& place, Bytes page) override
    {
        dbgprintf(
            "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n",
            place.socket, place.block, place.index, m_mainarea_sz_words, ActiveDUTMaskGet(),
            place.socket, GetU8(page, SECTOR_BYTES), GetU8(page, SECTOR_BYTES + 1));
        if (NFC_BBT_PAGE.CopyIn(page) != BBT_MAIN)
            return;
        dbgprintf("BB-Signature found in device: %d  block: %d  index: %d\n", Shown(place.socket),
                  place.block, place.index);
        if (!m_read_back.Take(place, page, NFC_BBT_PAGE.bitmap))
            return;
        m_read_back.Switch(place.block, true);
        dbgprintf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n",
                  Shown(place.socket), place.block, place.index);
    }
};

} // namespace

REGISTER_BB_SCHEME(252, "Generic MPF NFC IMX25 BBT", "BBMgr_GMPF_NFC_IMX25_BBT",
                   BBMgr_GMPF_NFC_IMX25_BBT);
