// Skips bad blocks for the MediaTek 6516 Android loader, and tells it so in the part's last block.
// That marker block is served as one more image block, after the last. Of its P pages:
//
//   0, 1, P - 4, P - 2    the marker text with its zero, and a bad-block mark; all else FF
//   P - 1                 the bad blocks, ascending, 32 bits big-endian; all else 00, the spare too
//   the others            FF
//
// Setting: "BB: mark position". The mark goes to twice that spare byte, on an 8-bit bus as well.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/schemes/skip/TableRoom.h"
#include "platform/console.h"

#include <algorithm>

namespace {

constexpr char MARK[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
constexpr size_t MARK_WORD_BYTES = (sizeof MARK + 1) / 2 * 2;
constexpr uint32_t ENTRY_BYTES = 4;

// "BB: mark position"
constexpr uint32_t POSITION_BYTES = 2;
constexpr uint32_t POSITION_UNSET = 0x0FFFFFFF;
constexpr uint32_t LOADER_POSITION = 24;

} // namespace

class BBMgr_MTK6516 final : public BBMgr_Skip {
public:
    explicit BBMgr_MTK6516(const BB_SCHEME_PARAMS& params)
        : BBMgr_Skip(params, FailedParts::RUN_OUT_UNNOTICED)
    {}
    ~BBMgr_MTK6516() override { dbgprintf("BBMgr_MTK6516: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        m_mark_pos = Setting("BB: mark position");
        if (m_mark_pos == POSITION_UNSET)
            m_mark_pos = LOADER_POSITION;
        Require(m_mark_pos < m_spare_sz_bytes / POSITION_BYTES,
                "the value of 'BB: mark position' is over range!");

        m_table_page = SocketPages(*this);
        m_gang_page = Allocate<uint8_t>(PageBytes());
        m_table_block = NumBlocksProgGet() - 1;
        RequireTableBlock(*this, m_table_block);
        Select(m_table_block);
        CommitSelection();
        dbgprintf("BBMgr_MTK6516::Initialize\n");
    }

    uint32_t NumBlocksProgGet() override { return BBMgr_Skip::NumBlocksProgGet() + 1; }

    // The marker block takes the last block even if that is listed: an earlier marker looks bad.
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        if (block == m_table_block)
            std::fill_n(phys, MAX_SOCKET_NUM, LastBlock());
        else
            BBMgr_Skip::BlockNumTranslate(block, phys);
    }
    int NeedBBMStyleErase() override { return 1; }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BBMgr_Skip::PageDataGet(block, page, mode, data, window);
        if (block != m_table_block)
            return;
        if (page != m_pages_per_blk - 1)
            HandOutToAll(BuildGangPage(page), mode, data);
        else if (m_bSetBBTable)
            m_table_page.HandOut(mode, data);
    }

    bool BadBlocksReadNotify() override
    {
        m_bSetBBTable = false;
        BBMgr_Skip::BadBlocksReadNotify();
        dbgprintf("MARK = %s\n", MARK);
        for (const uint32_t socket : SOCKETS) {
            BuildListPage(socket);
            CheckLastBlockIsFree(socket);
        }
        m_bSetBBTable = true;
        dbgprintf("m_bSetBBTable = %d\n", m_bSetBBTable);
        return NoSocketLeft();
    }

private:
    uint32_t LastBlock() const { return m_dev_blocks - 1; }

    uint8_t* BuildGangPage(uint32_t page)
    {
        FillBytes(m_gang_page);
        if (page <= 1 || page == m_pages_per_blk - 4 || page == m_pages_per_blk - 2) {
            PutText(m_gang_page, 0, {MARK, sizeof MARK});
            SwapIfWideBus(Slice(m_gang_page, 0, MARK_WORD_BYTES));
            PutU8(m_gang_page, MainBytes() + POSITION_BYTES * m_mark_pos, 0);
        }
        return m_gang_page.data();
    }

    void BuildListPage(uint32_t socket)
    {
        const Bytes page = m_table_page.Fresh(socket, 0, 0x00);
        if (!CheckTableRoom(*this, socket, PageBytes() / ENTRY_BYTES))
            return;
        for (size_t index = 0; const BadBlkTable& entry : BadBlocks(socket))
            PutBe32(page, ENTRY_BYTES * index++, entry.bad_block);
    }

    // All the bad blocks allowed push the image's last block, and no other, that far.
    void CheckLastBlockIsFree(uint32_t socket)
    {
        const uint32_t block = m_table_block - 1;
        if (WillProgram(block) && !HasFailed(socket) &&
            SkipBadBlocks(socket, block, 0) == LastBlock())
            FailSocket(socket, Text("Image block %d would overwrite the marker block on Skt%d",
                                    block, Shown(socket)));
    }

    uint32_t m_table_block = 0;
    uint32_t m_mark_pos = 0;
    bool m_bSetBBTable = false;
    SocketPages m_table_page;
    FirmwareBuffer<uint8_t> m_gang_page;
};

REGISTER_BB_SCHEME(238, "MTK Android Nand Writer 6516", "BBMgr_MTK_Android_NAND_6516",
                   BBMgr_MTK6516);
