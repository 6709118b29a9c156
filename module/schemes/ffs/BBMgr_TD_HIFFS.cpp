// HiFFS with a single map sector. Image blocks stay where they are. Where M blocks may be bad, the
// top M + 2 are reserved: the lowest two good ones hold the map, and replacements are taken from
// the top down. There are no settings.
//
// Page 0 of a map block is the sector (HiffsMapSector.h) in an erased page, with sequence number 1
// in the lower block and 0 in the higher; the other pages are the image's. The two image blocks
// before the last M stand for the map blocks. The job must leave those last M unselected.
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/schemes/ffs/HiffsMapSector.h"
#include "module/schemes/ffs/ReservedArea.h"
#include "platform/console.h"

namespace {

constexpr uint32_t MAP_BLOCKS = 2;
constexpr uint32_t FIRST_COPY_SEQUENCE = 0;
constexpr uint32_t SECOND_COPY_SEQUENCE = 1;

class BBMgr_TD_HIFFS final : public BadBlockMgr {
public:
    explicit BBMgr_TD_HIFFS(const BB_SCHEME_PARAMS& params) : BadBlockMgr(params)
    {
        dbgprintf("BBMgr_TD_HIFFS: ctor\n");
    }

    ~BBMgr_TD_HIFFS() override { dbgprintf("BBMgr_TD_HIFFS: dtor\n"); }

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
        m_map_pages = SocketPages(*this, MAP_BLOCKS);
        CheckReserve();

        m_rba_start = m_dev_blocks - ReservedBlocks();
        m_map_img_blk_2 = NumBlocksProgGet() - ReservedBlocks();
        m_map_img_blk_1 = m_map_img_blk_2 + 1;
        Log("The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be empty in your data file\n",
            m_map_img_blk_1, m_map_img_blk_2);
        Select(m_map_img_blk_2, MAP_BLOCKS);
        CommitSelection();
    }

    uint32_t NumBlocksProgGet() override { return CommonBlocks(); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        BlockNumTranslate_Skip(m_rba_start + 1, m_Map_PhyBlk_1, m_rba_start);
        BlockNumTranslate_Skip(m_rba_start, m_Map_PhyBlk_2, m_rba_start);
        dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_1[0],
                  m_Map_PhyBlk_1[1], m_Map_PhyBlk_1[2], m_Map_PhyBlk_1[3]);
        dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_2[0],
                  m_Map_PhyBlk_2[1], m_Map_PhyBlk_2[2], m_Map_PhyBlk_2[3]);

        const auto map = Allocate<uint32_t>(ReservedBlocks());
        for (const uint32_t socket : SOCKETS) {
            ShareOutReserve(socket, map.span());
            for (const uint32_t sequence : {FIRST_COPY_SEQUENCE, SECOND_COPY_SEQUENCE})
                WriteHiffsMapSector(m_map_pages.Fresh(socket, sequence), sequence, 0, map.span());
        }
        return false;
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        if (block == m_map_img_blk_1)
            std::copy_n(m_Map_PhyBlk_1, MAX_SOCKET_NUM, phys);
        else if (block == m_map_img_blk_2)
            std::copy_n(m_Map_PhyBlk_2, MAX_SOCKET_NUM, phys);
        else
            TranslateByReplacement(block, phys);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        if (page == 0 && block == m_map_img_blk_1)
            m_map_pages.HandOut(mode, data, FIRST_COPY_SEQUENCE);
        else if (page == 0 && block == m_map_img_blk_2)
            m_map_pages.HandOut(mode, data, SECOND_COPY_SEQUENCE);
    }

private:
    uint32_t ReservedBlocks() const { return m_blk_bad_max + MAP_BLOCKS; }

    // The map blocks need two of the sector's 120 entries.
    void CheckReserve()
    {
        if (ReservedBlocks() > HIFFS_SECTOR_ENTRIES) {
            Log("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                m_blk_bad_max);
            Raise(ALG_ERROR_SETUP, "Too many bad block allowed");
        }
        Require(ReservedBlocks() <= NumBlocksProgGet(), RBA_EXCEEDS_DEVICE);
    }

    // No more than M blocks are listed, so the replacements end above the map blocks.
    void ShareOutReserve(uint32_t socket, std::span<uint32_t> map) const
    {
        std::ranges::fill(map, HIFFS_ENTRY_FREE);
        map[m_Map_PhyBlk_1[socket] - m_rba_start] = HIFFS_ENTRY_MAP;
        map[m_Map_PhyBlk_2[socket] - m_rba_start] = HIFFS_ENTRY_MAP;

        uint32_t taken = m_dev_blocks;
        for (BadBlkTable& bad : BadBlocks(socket)) {
            if (bad.bad_block >= m_rba_start) {
                bad.replace_block = bad.bad_block;
                map[bad.bad_block - m_rba_start] = HIFFS_ENTRY_BAD;
            } else {
                bad.replace_block = taken = GoodBlockBelow(socket, taken);
                map[taken - m_rba_start] = bad.bad_block;
            }
        }
    }

    uint32_t m_map_img_blk_1 = 0;
    uint32_t m_map_img_blk_2 = 0;
    uint32_t m_rba_start = 0;
    uint32_t m_Map_PhyBlk_1[MAX_SOCKET_NUM] = {};
    uint32_t m_Map_PhyBlk_2[MAX_SOCKET_NUM] = {};
    SocketPages m_map_pages; // by sequence number
};

} // namespace

// Scheme 213 has the same display name.
REGISTER_BB_SCHEME(214, "MTK_MTD_MP", "BBMgr_TD_HIFFS", BBMgr_TD_HIFFS);
