// Lexmark RBA style. Image blocks stay where they are, and the bad ones are replaced in ascending
// order by blocks counted down from a given one. A replacement may be bad itself: the target then
// follows its entry in turn. Block 0 carries the table (LexmarkTable.h), from which the scan can
// take the bad blocks of a part that was programmed before.
//
//   "Lex: Manufactory ID", "Lex: Device ID"    required; they go into the table
//   "Lex: Number of Reserved blocks"           required; so many top blocks are not programmed
//   "Lex: Next Block of Reserved Area"         the block above the first replacement; by default
//                                              the device's end
//   "Lex: Data Swap Mode" (2)                  the table's byte order
//   "Max Error Bits Per Block" (no limit)      for verify
//   "No Error Bits Area: Start Block" (0)      blocks in which verify allows no bit error
//   "No Error Bits Area: Num Blocks" (0)
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/schemes/ffs/LexmarkTable.h"
#include "platform/console.h"

namespace {

constexpr uint32_t TABLE_BLOCK = 0;

class BBMgrLexmarkRBA final : public BadBlockMgr {
public:
    explicit BBMgrLexmarkRBA(const BB_SCHEME_PARAMS& params) : BadBlockMgr(params)
    {
        dbgprintf("BBMgrLexmarkRBA: ctor\n");
    }

    ~BBMgrLexmarkRBA() override { dbgprintf("BBMgrLexmarkRBA: dtor\n"); }

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        const LexmarkTable::Identity identity = {
            .mfr_id = RequiredSetting("Lex: Manufactory ID",
                                      "Missed Special Feature 'Lex: Manufactory ID'"),
            .dev_id = RequiredSetting("Lex: Device ID", "Missed Special Feature 'Lex: Device ID'"),
            .blk_bad_max = m_blk_bad_max};
        ReadReserve();
        ReadErrorLimits();
        m_table = LexmarkTable(*this, identity,
                               Setting("Lex: Data Swap Mode", LexmarkTable::LITTLE_ENDIAN_MODE));

        Deselect(m_dev_blocks - m_rsv_blocks, m_rsv_blocks);
        CommitSelection();

        m_page = SocketPages(*this, 1, "No Enough memory allocated\n");
        m_BadBlockInfo = FirmwareBuffer<uint8_t>(*m_flashapi_p, m_dev_blocks);
        Assert(static_cast<bool>(m_BadBlockInfo), "assert failed: m_BadBlockInfo_p");
    }

    uint32_t NumBlocksProgGet() override
    {
        return std::min(m_img_blocks, m_dev_blocks - m_rsv_blocks);
    }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS)
            PlaceReplacements(socket);

        // A reserve that is moved down lies among the blocks that are programmed.
        if (m_rsv_next_block < m_dev_blocks)
            CheckOwnBlocks();
        return NoSocketLeft();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        RequireInRange(block < m_dev_blocks);
        for (const uint32_t socket : SOCKETS)
            phys[socket] = HasFailed(socket) ? block : FollowReplacements(socket, block);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block != TABLE_BLOCK || (page != 0 && page != m_table.EntriesPage()))
            return BadBlockMgr::PageDataGet(block, page, mode, data, window);

        for (const uint32_t socket : SOCKETS) {
            const Bytes composed = m_page.Page(socket);
            PutBytes(composed, 0, ImagePage(block, page, window));
            if (page == 0)
                m_table.PutHeader(composed);
            else if (!HasFailed(socket))
                m_table.PutEntries(composed, BadBlocks(socket));
        }
        m_page.HandOut(mode, data);
    }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_TableGetNumPages() override { return 1; }

    int BB_InitialHandleBBMark() override
    {
        std::ranges::fill(m_table_read, false);
        m_BadBlockInfo.Fill(0);
        return 1;
    }

    int BB_TableQueryPage(int index, int& block, int& page) override
    {
        if (index != 0)
            return 0;
        block = TABLE_BLOCK;
        page = static_cast<int>(m_table.EntriesPage());
        return 1;
    }

    // The table is written without regard to the bus width, and so it is read.
    int BB_TableAnalyzeResult(int index, uint16_t** data) override
    {
        if (index != 0)
            return 0;
        for (const uint32_t socket : SOCKETS) {
            if (!IsActive(socket))
                continue;
            BBTable_Flexmemcpy(m_page.Page(socket).data(), data[socket]);
            m_table.TakeBadBlocks(m_page.Page(socket), socket, m_BadBlockInfo);
            m_table_read[socket] = true;
        }
        return 1;
    }

    int BB_GetBadBlockInfo(uint8_t* info) override
    {
        const auto unread = [&](uint32_t socket) {
            return IsActive(socket) && !m_table_read[socket];
        };
        if (info == nullptr || std::ranges::any_of(SOCKETS, unread))
            return 0;
        std::ranges::copy(m_BadBlockInfo, info);
        return 1;
    }

    uint32_t ErrorBitsAllowedPerPage(int block) override
    {
        const auto number = static_cast<uint32_t>(block);
        const bool strict = number >= m_no_err_start && number - m_no_err_start < m_no_err_blocks;
        return strict ? 0 : NO_ERROR_LIMIT;
    }

    uint32_t TotallyErrorBitsAllowedInBlock(int) override { return m_max_err_bits_blk; }

private:
    void ReadReserve()
    {
        m_rsv_blocks = RequiredSetting("Lex: Number of Reserved blocks",
                                       "Missed Special Feature 'Lex: Number of Reserved blocks'");
        Require(m_rsv_blocks <= m_dev_blocks,
                "the value of 'Lex: Number of Reserved blocks' is over range!");
        m_rsv_next_block = Setting("Lex: Next Block of Reserved Area", m_dev_blocks);
        Require(m_rsv_next_block >= m_rsv_blocks && m_rsv_next_block <= m_dev_blocks,
                "the value of 'Lex: Next Block of Reserved Area' is over range!");
    }

    void ReadErrorLimits()
    {
        m_max_err_bits_blk = Setting("Max Error Bits Per Block", NO_ERROR_LIMIT);
        m_no_err_start = Setting("No Error Bits Area: Start Block");
        m_no_err_blocks = Setting("No Error Bits Area: Num Blocks");
        Log("Only #%d error-bits allowed at maximum per block\n", m_max_err_bits_blk);
        Log("#%d Block(s) from #%d DO NOT allow error-bits\n", m_no_err_blocks, m_no_err_start);
    }

    void PlaceReplacements(uint32_t socket)
    {
        const uint32_t allowed = std::min(m_rsv_blocks, m_table.MaxEntries());
        if (m_bb_listed[socket] > allowed) {
            FailSocket(socket,
                       Text(TOO_MANY_BAD_BLOCKS_LINE, m_bb_listed[socket], Shown(socket), allowed));
            return;
        }
        uint32_t next = m_rsv_next_block;
        for (BadBlkTable& bad : BadBlocks(socket))
            bad.replace_block = --next;
        CheckChains(socket);
    }

    // A bad reserved block may well name itself: nobody asks for it.
    void CheckChains(uint32_t socket)
    {
        for (const BadBlkTable& bad : BadBlocks(socket)) {
            if (!HasFailed(socket) && bad.bad_block < NumBlocksProgGet() &&
                FollowReplacements(socket, bad.bad_block) == NO_BLOCK) {
                FailSocket(socket, Text("The replacements of block %d form a loop on DUT%d \n",
                                        bad.bad_block, Shown(socket)));
            }
        }
    }

    // NO_BLOCK when the chain comes back to itself.
    uint32_t FollowReplacements(uint32_t socket, uint32_t block) const
    {
        for (uint32_t steps = 0; steps <= m_bb_listed[socket]; ++steps) {
            const BadBlkTable* bad = FindBadBlock(socket, block);
            if (bad == nullptr)
                return block;
            block = bad->replace_block;
        }
        return NO_BLOCK;
    }

    uint32_t m_rsv_blocks = 0;
    uint32_t m_rsv_next_block = 0;
    uint32_t m_max_err_bits_blk = NO_ERROR_LIMIT;
    uint32_t m_no_err_start = 0;
    uint32_t m_no_err_blocks = 0;
    LexmarkTable m_table;
    SocketPages m_page; // a table page on its way to a part, or back from it

    bool m_table_read[MAX_SOCKET_NUM] = {};
    FirmwareBuffer<uint8_t> m_BadBlockInfo; // a socket mask for each device block
};

} // namespace

REGISTER_BB_SCHEME(222, "Lexmark RBA style", "BBMgr_Lexmark_RBA", BBMgrLexmarkRBA);
