// Reads a range of a master part's blocks into the image, in place or moved to the image's start.
// A block that is bad on any socket is left out. No rule applies, and no socket fails.
//
// Settings, each beginning with "BBM RB: ": Read Bad Blocks, Move Read Blocks, Read Chip Blocks
// From, Total Read Blocks, BB Mark Style and BB Mark Location. A range that does not fit is
// adjusted, not refused.
#include "module/bbm/MarkTable.h"
#include "module/bbm/Registration.h"
#include "platform/console.h"

#include <algorithm>

namespace {

constexpr const char* BANNER[] = {
    "BBMgr_ReadBack::Initialize()\n",
    "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
    "This BBM can only be used for 'Load Master' or 'Read Job'\n",
    "If you machine get dead while read or verify, Please ask Varnholt Algo Engineer\n",
    "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n",
    "\nAnd, it's prefered to close the 'partial download' feature\n",
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n",
};

} // namespace

class BBMgr_ReadBack final : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_ReadBack() override { dbgprintf("BBMgr_ReadBack: dtor\n"); }

    void Initialize() override
    {
        for (const char* line : BANNER)
            Log("%s", line);
        BadBlockMgr::Initialize();
        m_bad_sockets = Allocate<uint8_t>(m_dev_blocks);
        m_read_bad_blocks = Setting("BBM RB: Read Bad Blocks") != 0;
        m_move_read_blocks = Setting("BBM RB: Move Read Blocks") != 0;
        ReadRange();
        ReadMarkStyle();
        PostSummary();
    }

    void NewDevicesNotify() override
    {
        BadBlockMgr::NewDevicesNotify();
        m_bad_sockets.Fill(0);
    }

    // No limit applies, so a part may have more bad blocks than the lists hold.
    int ReportBadBlock(uint16_t sockets, uint32_t block) override
    {
        if (block < m_bad_sockets.size())
            m_bad_sockets[block] |= static_cast<uint8_t>(sockets);
        return BadBlockMgr::ReportBadBlock(sockets, block);
    }

    bool BadBlocksReadNotify() override { return false; }
    int HasSpecialBBmark() override { return m_special_mark.data() != nullptr; }
    uint16_t* GetSpecialBBmark() override { return m_special_mark.data(); }

    uint32_t NumBlocksProgGet() override
    {
        return m_move_read_blocks ? m_read_total : CommonBlocks();
    }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        const uint32_t chip_block = ChipBlock(block);
        for (const uint32_t socket : SOCKETS) {
            phys[socket] = chip_block;
            if (!IsAvoided(socket, chip_block))
                continue;
            phys[socket] = 0;
            dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", socket, chip_block);
        }
    }

    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data,
                         ImagePageInfo& window) override
    {
        data = PageInWindow(block, page, window);
        const bool report = page == 0;
        if (IsOutOfRange(block, report) || IsBadAnywhere(ChipBlock(block), report))
            data = nullptr;
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        uint8_t* place = nullptr;
        PageDataGetRead(block, page, place, window);
        HandOutToAll(place, mode, data);
    }

private:
    uint32_t ChipBlock(uint32_t block) const
    {
        return m_move_read_blocks ? block + m_chip_start : block;
    }

    bool IsAvoided(uint32_t socket, uint32_t chip_block) const
    {
        return !m_read_bad_blocks && chip_block < m_bad_sockets.size() &&
               (m_bad_sockets[chip_block] >> socket) & 1;
    }

    bool IsOutOfRange(uint32_t block, bool report) const
    {
        const uint32_t first = m_move_read_blocks ? 0 : m_chip_start;
        if (block >= first && block - first < m_read_total)
            return false;
        if (report)
            dbgprintf(m_move_read_blocks ? "PageDataGetRead Block #%d over range B\n"
                                         : "PageDataGetRead Block #%d over range A\n",
                      block);
        return true;
    }

    bool IsBadAnywhere(uint32_t chip_block, bool report) const
    {
        bool bad = false;
        for (const uint32_t socket : SOCKETS) {
            if (!IsAvoided(socket, chip_block))
                continue;
            bad = true;
            if (report)
                dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", socket, chip_block);
        }
        return bad;
    }

    // In place and without a total, the range may run past the device: the block count ends it.
    void ReadRange()
    {
        const uint32_t end = m_move_read_blocks ? m_dev_blocks : CommonBlocks();
        const uint32_t from = Setting("BBM RB: Read Chip Blocks From");
        m_chip_start = from < end ? from : 0;

        const uint32_t room = std::min(end - m_chip_start, m_img_blocks);
        const std::optional<uint32_t> total = FindSetting("BBM RB: Total Read Blocks");
        if (!total && !m_move_read_blocks)
            m_read_total = CommonBlocks();
        else
            m_read_total = total.value_or(0) != 0 ? std::min(*total, room) : room;
    }

    void ReadMarkStyle()
    {
        const uint32_t style = Setting("BBM RB: BB Mark Style");
        if (style == 0)
            return;
        const uint32_t location =
            RequiredSetting("BBM RB: BB Mark Location", "'BBM RB: BB Mark Location' missed");
        Require(location < m_spare_sz_words, "'BBM RB: BB Mark Location' has bad value");

        m_special_mark = MarkTable(*this, m_spare_sz_words + 1);
        m_special_mark.Set(location, static_cast<BBMARK_CHECK_E>(style));
        for (uint32_t word = location + 1; word < m_spare_sz_words; ++word)
            m_special_mark.Set(word, BBMARK_CHK_END);
        Log("BB mark located at #%dth of spare area, style is 0x%X\n", location, style);
    }

    void PostSummary() const
    {
        Log("\nAccording the default settings and/or the special feature settings, \n");
        Log("This BBM will work as below information: \n");
        if (m_read_bad_blocks) {
            Log("As enabled to read the bad block, Please pay attention to the below settings:\n");
            Log("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
            Log("___2nd, Verify may have errors because of the error-bits;\n\n");
        }
        const uint32_t last = m_chip_start + m_read_total - 1;
        Log("Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is meaningless\n",
            m_chip_start, last);
        if (m_move_read_blocks)
            Log("#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n",
                m_chip_start, last, m_read_total - 1);
        else
            Log("#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n",
                m_chip_start, last);
        Log("\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
    }

    bool m_read_bad_blocks = false;
    bool m_move_read_blocks = false;
    uint32_t m_chip_start = 0;
    uint32_t m_read_total = 0;
    MarkTable m_special_mark;              // empty: the algorithm's own mark decides
    FirmwareBuffer<uint8_t> m_bad_sockets; // a mask for each device block
};

REGISTER_BB_SCHEME(140, "BBM_ReadBack", "BBMgr_ReadBack", BBMgr_ReadBack);
