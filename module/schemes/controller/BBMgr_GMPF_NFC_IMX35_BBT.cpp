// Partitions and a bad-block table (see GmpfScheme.h) for the i.MX35's NAND controller, whose page
// is in NfcBbtPage.h. The two top blocks of the table area go to the two highest good ones among
// its top four. The main table is programmed before all else, and is the only one read back.
//
//   "BBT Enabled" (0)                 nonzero: no table is generated, and there is no table area
//   "Debug Messages in Eventlog" (1)  0 counts as 1
#include "module/bbm/NfcBbtPage.h"
#include "module/bbm/Registration.h"
#include "module/frame/BuildTime.h"
#include "module/frame/LM_Phapi.h"
#include "module/schemes/controller/GmpfScheme.h"

namespace {

constexpr uint32_t TABLE_CAPACITY = LARGE_MAIN_BYTES * BbtBitmap::BLOCKS_PER_BYTE;

struct CodeLine {
    uint32_t debug_level;
    const char* format;
};

constexpr CodeLine SECTOR_CODE_LINES[LARGE_PAGE_SECTORS] = {
    {1, "ecc-tbl0Check blk:%d  %X %X %X %X %X %X %X %X %X"},
    {2, "ecc-tbl1Check blk:%d  %X %X %X %X %X %X %X %X %X"},
    {3, "ecc-tbl2Check blk:%d  %X %X %X %X %X %X %X %X %X"},
    {3, "ecc-tbl3Check blk:%d  %X %X %X %X %X %X %X %X %X"},
};

class BBMgr_GMPF_NFC_IMX35_BBT final : public GmpfScheme {
public:
    explicit BBMgr_GMPF_NFC_IMX35_BBT(const BB_SCHEME_PARAMS& params)
        : GmpfScheme(params, {.pre_programmed = 1})
    {}

    void Initialize() override
    {
        m_bbt_enabled = Setting("BBT Enabled");
        ReadDebugLevel(1);
        Log("BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d", BUILD_DATE, BUILD_TIME,
            m_bbt_enabled, m_debug_level);
        GmpfScheme::Initialize();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        GmpfScheme::PageDataGet(block, page, mode, data, window);
        if (page != 0 || !IsGeneratedTable(block))
            return;
        mode = DATA_MODE_SET;
        for (const uint32_t socket : SOCKETS) {
            if (IsActive(socket))
                data[socket] = BuildTable(socket, block).data();
        }
        LogTableAdded(block, page, data[0]);
    }

    int BB_TableAnalyzeResult(int index, uint16_t** data) override
    {
        constexpr int LAST_LOGGED_INDEX = 9;
        const Text line("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index,
                        SearchedBlock(index), m_mainarea_sz_words);
        if (index == 0)
            Log("%s", line.c_str());
        if (index <= LAST_LOGGED_INDEX)
            LogAt(3, "%s", line.c_str());
        return GmpfScheme::BB_TableAnalyzeResult(index, data);
    }

private:
    void CheckTableLayout() const override
    {
        GmpfScheme::CheckTableLayout();
        RequireLargePageTable(TABLE_CAPACITY);
    }

    void PlaceTables(uint32_t socket) override
    {
        if (HasTableArea() && !PlacePairInTopBlocks(socket, TableArea().end) && !HasFailed(socket))
            FailForTables(socket);
    }

    void FailForTables(uint32_t socket) override
    {
        FailSocket(socket, Text(m_style.shortage, TableAreaIndex(), Shown(socket)));
    }

    Bytes BuildTable(uint32_t socket, uint32_t block) const
    {
        const BBT_COPY_E copy = BbtCopyOf(block, m_dev_blocks);
        const Bytes page = m_page_buf.Fresh(socket);
        NFC_BBT_PAGE.PutSignature(page, copy);

        const NfcCode empty = ComputeNFC_ECC_IMX35(
            page, 0, block, {1, "ecc-SanityChk blk:%d  %X %X %X %X %X %X %X %X %X"});
        CheckEmptyTableCode(*this, empty, copy);

        NFC_BBT_PAGE.MarkAllLogged(page, copy, *this, socket);
        for (uint32_t sector = 0; sector < LARGE_PAGE_SECTORS; ++sector)
            ComputeNFC_ECC_IMX35(page, sector, block, SECTOR_CODE_LINES[sector]);
        SwapUnlessFirmwareDoes(page);
        return page;
    }

    // Stores the sector's code, logs it and answers it.
    NfcCode ComputeNFC_ECC_IMX35(Bytes page, uint32_t sector, uint32_t block, CodeLine line) const
    {
        const NfcCode code = InsertECCInSector(page, sector);
        LogNfcCode(*this, line.debug_level, line.format, code, block);
        return code;
    }

    void AnalyzeTablePage(const BbtPlace& place, Bytes page) override
    {
        LogAt(2, "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x",
              place.socket, place.block, place.index, m_mainarea_sz_words, ActiveDUTMaskGet(),
              place.socket, GetU8(page, SECTOR_BYTES), GetU8(page, SECTOR_BYTES + 1));
        if (NFC_BBT_PAGE.CopyIn(page) != BBT_MAIN)
            return;
        m_read_back.LogSignature(place, 1);
        if (m_read_back.Take(place, page, NFC_BBT_PAGE.bitmap))
            SwitchMainTable(place);
    }

    // The debug level doubles as the operator's choice whether to renew a table that calls its own
    // block bad.
    void SwitchMainTable(const BbtPlace& place) const
    {
        const bool on = m_debug_level >= 2;
        Log(on ? "BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block."
               : "BBmark found: s:%d b:%d i:%d ofst:%x, Disabling Erase & Program for BBTABLE block.",
            Shown(place.socket), place.block, place.index,
            NFC_BBT_PAGE.bitmap.GapsBefore(place.block));
        m_read_back.Switch(MainTableBlock(), on);
    }
};

} // namespace

REGISTER_BB_SCHEME(220, "Generic MPF NFC BBT ECC", "BBMgr_GMPF_NFC_IMX35_BBT",
                   BBMgr_GMPF_NFC_IMX35_BBT);
