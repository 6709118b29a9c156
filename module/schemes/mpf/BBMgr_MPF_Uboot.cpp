// The generic partitions, for a boot loader that reads a flash bad-block table through an i.MX
// controller (NfcBbtPage.h). The table takes the device's last block and its mirror the one before,
// whatever the image has there; the last four blocks must be good.
//
// The scheme's own scan is for parts that the controller has written: it calls a block bad when
// page 0 shows a mark in the controller's two places and in the factory's.
#include "module/bbm/NfcBbtPage.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/schemes/mpf/BBMgr_GenericMPF.h"

namespace {

constexpr uint32_t TABLE_AREA_BLOCKS = 4;
constexpr FailReport TABLE_AREA_FAILURE = {.op = AlgorithmTypes::BBSCAN, .data = 0};

constexpr uint32_t MARK_COLUMNS[] = {512, 517, 2048};
constexpr uint16_t IGNORE_LOW_BYTE = 0x00FF;

} // namespace

class BBMgr_MPF_Uboot final : public BBMgr_GenericMPF {
public:
    using BBMgr_GenericMPF::BBMgr_GenericMPF;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override
    {
        m_BadInfo.Fill(0);
        return 1;
    }
    int BB_MarkGetNumPages(int) override { return 1; }
    int BB_MarkQueryPage(int check, int block, int& page, uint16_t* data, uint16_t* mask) override;
    uint16_t BB_MarkAnalyzePageResult(int check, int block, uint16_t* result) override;
    int BB_GetBadBlockInfo(uint8_t* info) override
    {
        std::ranges::copy(m_BadInfo, info);
        return 1;
    }

private:
    // These errors have their text in the place of the file name.
    void RaiseUnless(bool holds, const char* text, SourceLine line = ThisLine()) const
    {
        if (!holds)
            m_flashapi_p->ExceptionThrow(ALG_ERROR_SETUP, static_cast<uint16_t>(line), text,
                                         nullptr);
    }
    uint32_t MirrorBlock() const { return m_dev_blocks - BBT_MIRROR; }
    void MapBlocks() override;
    void CheckTableArea();

    FirmwareBuffer<uint8_t> m_BlankPage;
    SocketPages m_TablePages;
    FirmwareBuffer<uint8_t> m_BadInfo; // a socket mask for each device block
};

void BBMgr_MPF_Uboot::Initialize()
{
    RaiseUnless(BbtBitmap::BytesFor(m_dev_blocks) <= MainBytes(),
                "Bad block manager does not support creating tables larger than 1 page.");
    Require(MainBytes() == LARGE_MAIN_BYTES && PageBytes() >= LARGE_PAGE_BYTES && !IsWideBus(),
            PAGE_SIZE_NOT_SUPPORTED);
    BBMgr_GenericMPF::Initialize();
    for (const uint32_t block : {MirrorBlock(), MirrorBlock() + 1}) {
        Select(block);
        CommitSelection();
    }

    m_BlankPage = Allocate(PageBytes(), ERASED_BYTE);
    m_TablePages = SocketPages(*this);
    m_BadInfo = FirmwareBuffer<uint8_t>(*m_flashapi_p, m_dev_blocks);
    RaiseUnless(static_cast<bool>(m_BadInfo), "Not Enough Available memory.");
}

// The table area is reported on even when the base rules have left no socket, and nothing is
// mapped.
bool BBMgr_MPF_Uboot::BadBlocksReadNotify()
{
    const bool none_left = BBMgr_GenericMPF::BadBlocksReadNotify();
    if (none_left)
        CheckTableArea();
    return none_left;
}

void BBMgr_MPF_Uboot::MapBlocks()
{
    BBMgr_GenericMPF::MapBlocks();
    for (const uint32_t socket : SOCKETS) {
        for (uint32_t block = MirrorBlock(); block < m_dev_blocks; ++block)
            m_dwBlockMap.Set(socket, block, block);
    }
    CheckTableArea();
}

void BBMgr_MPF_Uboot::CheckTableArea()
{
    for (const uint32_t socket : SOCKETS) {
        for (const BadBlkTable& entry : BadBlocks(socket)) {
            if (entry.bad_block + TABLE_AREA_BLOCKS < m_dev_blocks)
                continue;
            const Text line("Device failed due to bad block in table area: skt:%d blkNum:%d",
                            socket, entry.bad_block);
            FailSocket(socket, line, TABLE_AREA_FAILURE);
            break;
        }
    }
}

void BBMgr_MPF_Uboot::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    if (block < MirrorBlock())
        return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0)
        return HandOutToAll(m_BlankPage.data(), mode, data);

    for (const uint32_t socket : SOCKETS) {
        const Bytes table = m_TablePages.Page(socket);
        NFC_BBT_PAGE.GenerateBBTable(table, BbtCopyOf(block, m_dev_blocks), BadBlocks(socket));
        InsertECCInPage(table);
    }
    m_TablePages.HandOut(mode, data);
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int check, int, int& page, uint16_t* data, uint16_t* mask)
{
    page = check;
    std::fill_n(data, PageBytes(), ERASED_BYTE);
    std::fill_n(mask, PageBytes(), IGNORE_LOW_BYTE);
    for (const uint32_t column : MARK_COLUMNS)
        mask[column] = 0;
    return 1;
}

uint16_t BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, uint16_t* result)
{
    uint8_t marked = ALL_SOCKETS;
    for (const uint32_t column : MARK_COLUMNS)
        marked &= result[column];
    m_BadInfo[block] = marked;
    return 0;
}

REGISTER_BB_SCHEME(184, "Multiple Partition Uboot", "BBMgr_MPF_Uboot", BBMgr_MPF_Uboot);
