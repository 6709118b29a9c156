// Partitions and a bad-block table (see GmpfScheme.h) for a Xilinx NAND controller. The main table
// goes to the table area's highest good block and the mirror to the next; none is read back.
//
//   0          the bitmap, in one piece
//   2056       the signature, 5 bytes
//   2100 + 3k  the Hamming code of sector k; on a 16-bit bus over the exchanged byte pairs
//
//   "BBT Enabled" (0)                 nonzero: no table is generated, and there is no table area
//   "Debug Messages in Eventlog" (1)
#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "module/frame/BuildTime.h"
#include "module/schemes/controller/GmpfScheme.h"

namespace {

constexpr uint32_t TABLE_CAPACITY = LARGE_PAGE_SECTORS * SECTOR_BYTES * BbtBitmap::BLOCKS_PER_BYTE;
constexpr MtdBbtPage TABLE_PAGE = {.signature_column = 2056, .signature = BBT_PATTERN_VERSION};
constexpr uint32_t FIRST_CODE_COLUMN = 2100;

class BBMgr_GMPF_Xilinx_ECC_BBT final : public GmpfScheme {
public:
    explicit BBMgr_GMPF_Xilinx_ECC_BBT(const BB_SCHEME_PARAMS& params) : GmpfScheme(params, {}) {}

    void Initialize() override
    {
        m_bbt_enabled = Setting("BBT Enabled");
        m_debug_level = 1;
        UpdateDebugLevel();
        Log("BBMgr_GMPF_Xilinx_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d", BUILD_DATE,
            BUILD_TIME, m_bbt_enabled, m_debug_level);
        GmpfScheme::Initialize();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        GmpfScheme::PageDataGet(block, page, mode, data, window);
        if (page != 0 || block < MirrorBlock())
            return;
        Log("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", block, page, m_page_sz_bytes,
            m_bbt_enabled);
        if (!IsGeneratedTable(block))
            return;

        mode = DATA_MODE_SET;
        for (const uint32_t socket : SOCKETS) {
            if (IsActive(socket))
                data[socket] = BuildTable(socket, BbtCopyOf(block, m_dev_blocks)).data();
        }
        LogTableAdded(block, page, data[0]);
    }

    int BB_TableAnalyzeResult(int /*index*/, uint16_t** /*data*/) override { return 0; }

private:
    void CheckTableLayout() const override
    {
        GmpfScheme::CheckTableLayout();
        RequireLargePageTable(TABLE_CAPACITY);
    }

    // An area that ends lower does not select the main table, so the mirror need not follow it.
    void PlaceTables(uint32_t socket) override
    {
        if (!HasTableArea() || !PlaceMainTableBelowEnd(socket) ||
            TableArea().end != MainTableBlock())
            return;
        const uint32_t main_table = m_block_map.Get(socket, MainTableBlock());
        m_block_map.Set(socket, MirrorBlock(), GoodBlockBelow(socket, main_table));
    }

    Bytes BuildTable(uint32_t socket, BBT_COPY_E copy) const
    {
        const Bytes page = m_page_buf.Fresh(socket);
        TABLE_PAGE.PutSignature(page, copy);
        TABLE_PAGE.MarkAllLogged(page, copy, *this, socket);
        SwapIfWideBus(page);

        for (uint32_t sector = 0; sector < LARGE_PAGE_SECTORS; ++sector) {
            const auto code = ecc::Compute512_Xil(&page[sector * SECTOR_BYTES]);
            PutBytes(page, FIRST_CODE_COLUMN + sector * code.size(), code);
            LogAt(1, "ecc-tbl0Check %X %X %X %X   %X %X %X", page[0], page[1], page[2], page[3],
                  code[0], code[1], code[2]);
        }
        return page;
    }
};

} // namespace

REGISTER_BB_SCHEME(289, "Generic MPF NFC BBT ECC", "BBMgr_GMPF_Xilinx_ECC_BBT",
                   BBMgr_GMPF_Xilinx_ECC_BBT);
