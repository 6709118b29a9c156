// The areas, the translation and the pages of the FlashFX Pro 3.0 and 4.1 schemes.
#include "module/schemes/ffs/BmpScheme.h"

#include "module/schemes/ffs/ReservedArea.h"

namespace {

// On a 16-bit bus a block is good if the low byte of spare word 0 or 2 is intact.
constexpr uint32_t WIDE_BUS_MARK_WORDS[] = {0, 2};
constexpr uint32_t MARK_TABLE_ENTRIES = 7;

} // namespace

void BmpScheme::Initialize()
{
    m_blk_bad_max = BmpUsualReserve(m_dev_blocks);
    BadBlockMgr::Initialize();
    SetUpAreas();
    SelectBmpBlocks();

    if (HasSpecialBBmark()) {
        m_SpecialBBMark = MarkTable(*this, MARK_TABLE_ENTRIES);
        for (const uint32_t word : WIDE_BUS_MARK_WORDS)
            m_SpecialBBMark.Set(word, BBMARK_CHK_LOBYTE);
    }
    Log("Max user data size = %d bytes", m_UBABlocks * BlockBytes());
}

void BmpScheme::SetUpAreas()
{
    m_RBABlocks = m_blk_bad_max;
    m_RBAStartBlock = m_dev_blocks - m_RBABlocks;
    CheckAreas(*this, m_img_blocks, 0, m_RBAStartBlock, m_RBABlocks);

    // The reserve must hold the BMP pair, and the image must cover it.
    Require(m_RBABlocks >= BMP_COPIES && m_RBABlocks <= m_img_blocks, RBA_EXCEEDS_DEVICE);
    m_UBABlocks = m_img_blocks - m_RBABlocks;

    m_BMPBuf = SocketPages(*this, BMP_COPIES);
    m_BlankPage = Allocate(PageBytes(), ERASED_BYTE);
}

void BmpScheme::SelectBmpBlocks() const
{
    Select(m_UBABlocks, BMP_COPIES);
    CommitSelection();
}

bool BmpScheme::BadBlocksReadNotify()
{
    return BadBlockMgr::BadBlocksReadNotify() || BMPBufferGenerate();
}

bool BmpScheme::BMPBufferGenerate()
{
    const auto map = Allocate<uint32_t>(BmpMapEntries(MainBytes()));
    const BmpMap reserve = map.span().first(std::min(m_RBABlocks, map.size()));
    for (const uint32_t socket : SOCKETS) {
        CheckBadBlockCount(socket);
        map.Fill(BMP_ENTRY_FREE);
        m_BMPPhyBlock[socket] = BlockMapGenerate(socket, reserve) - 1;
        BuildPages(socket, map.span());
    }
    return NoSocketLeft();
}

void BmpScheme::CheckBadBlockCount(uint32_t socket)
{
    const uint32_t bad = m_bb_listed[socket];
    if (bad + BMP_COPIES > m_RBABlocks)
        FailSocket(socket, ReserveTooSmallLine(bad, socket));
    if (bad + BMP_COPIES > BmpMapEntries(MainBytes()))
        FailSocket(socket, MapTooSmallLine(bad, socket));
}

void BmpScheme::FailForLackOfEntries(uint32_t socket)
{
    const uint32_t bad = m_bb_listed[socket];
    const bool map_ends_first = BmpMapEntries(MainBytes()) < m_RBABlocks;
    FailOnce(socket,
             map_ends_first ? MapTooSmallLine(bad, socket) : ReserveTooSmallLine(bad, socket));
}

BmpHeader BmpScheme::HeaderValues() const
{
    return {.rba_start = m_RBAStartBlock,
            .block_size = BmpBlockSizeCode(BlockMainBytes()),
            .rba_blocks = static_cast<uint16_t>(m_RBABlocks)};
}

void BmpScheme::BuildPages(uint32_t socket, BmpMap map)
{
    for (uint32_t copy = 0; copy < BMP_COPIES; ++copy) {
        const Bytes page = m_BMPBuf.Fresh(socket, copy);
        WriteBmp(page.first(MainBytes()), HeaderValues(), copy, map);
        SwapIfWideBus(page); // whether or not the firmware swaps the image's words
        FinishBmpPage(page);
    }
}

void BmpScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    const uint32_t copy = block - m_UBABlocks;
    if (block < m_UBABlocks || copy >= BMP_COPIES)
        return TranslateByReplacement(block < m_RBAStartBlock ? block : block + m_RBABlocks, phys);

    for (const uint32_t socket : SOCKETS)
        phys[socket] = m_BMPPhyBlock[socket] + copy;
}

void BmpScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                            uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    if (block < m_UBABlocks)
        return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0)
        return HandOutToAll(m_BlankPage.data(), mode, data);

    const uint32_t copy = block - m_UBABlocks;
    Assert(copy < BMP_COPIES, "assert failed: bmp_copy<2 && bmp_copy>=0");
    m_BMPBuf.HandOut(mode, data, copy);
}
