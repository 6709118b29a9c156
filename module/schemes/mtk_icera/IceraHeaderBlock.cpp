// The two generated pages of an Icera header block, and the reading back of the bitmap.
#include "module/schemes/mtk_icera/IceraScheme.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t HEADER_PAGE = 0;
constexpr uint32_t BITMAP_PAGE = 1;

constexpr uint32_t FIELD_BYTES = 4;
constexpr uint32_t CHECKSUM_AT = 0;
constexpr uint32_t DEVICE_BLOCKS_AT = 16;
constexpr uint32_t COPY_NUMBER_AT = 20;
constexpr uint32_t BOOT_POSITIONS_AT = 24;
constexpr uint32_t CHECKED_AT = 4;
constexpr uint32_t CHECKED_BYTES = 56;

constexpr uint32_t CODE_IN_SECTOR_SPARE = 8;

// As the boot ROM has it: every fourth byte is left out, and the carry is folded in with OR.
uint32_t CalculateChecksumI4(ConstBytes data)
{
    uint32_t sum = 0;
    for (size_t at = 0; at + FIELD_BYTES <= data.size(); at += FIELD_BYTES)
        sum += (data[at] << 8) + (data[at + 1] << 16) + data[at + 2];
    return ~((sum & 0xFFFF) | sum >> 16);
}

} // namespace

uint32_t IceraScheme::CodeOffset(uint32_t piece) const
{
    return MainBytes() + piece * SECTOR_SPARE_BYTES + CODE_IN_SECTOR_SPARE;
}

uint32_t IceraScheme::BitmapBlocks() const
{
    return std::min(m_dev_blocks, MainBytes() * CHAR_BIT);
}

void IceraScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                              uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block >= m_dwNumHeaderCpy)
        return;

    if (page == HEADER_PAGE || page == BITMAP_PAGE) {
        if (page == HEADER_PAGE)
            MakeHeaderPages(block, {data[0], PageBytes()});
        for (const uint32_t socket : SOCKETS) {
            if (page == BITMAP_PAGE)
                MakeBitmapPage(socket);
            PutCodes(m_ecc_buf.Page(socket));
            SwapIfWideBus(m_ecc_buf.Page(socket));
        }
        m_ecc_buf.HandOut(mode, data);
    }

    for (const uint32_t socket : SOCKETS) {
        if (m_dwMaxBBallowedWithinHeaderArea != 0 && IsListedBad(socket, block))
            LeaveOut(socket, mode, data);
    }
}

void IceraScheme::MakeHeaderPages(uint32_t block, ConstBytes image_page)
{
    for (const uint32_t socket : SOCKETS) {
        const Bytes page = m_ecc_buf.Page(socket);
        PutBytes(page, 0, image_page);
        SwapIfWideBus(page);
        PutLe32(page, DEVICE_BLOCKS_AT, m_dev_blocks);
        PutLe32(page, COPY_NUMBER_AT, static_cast<uint8_t>(block));
    }

    for (uint32_t copy = 0; copy < BOOT_POSITIONS; ++copy)
        PutBootPosition(BOOT_POSITIONS_AT + copy * FIELD_BYTES, int64_t{copy} * m_dwBootCodeBlocks);
    PutOwnHeaderFields();

    for (const uint32_t socket : SOCKETS) {
        const Bytes page = m_ecc_buf.Page(socket);
        PutLe32(page, CHECKSUM_AT, CalculateChecksumI4(Slice(page, CHECKED_AT, CHECKED_BYTES)));
    }
}

void IceraScheme::PutBootPosition(uint32_t offset, int64_t boot_block)
{
    const int64_t block = m_dwNumHeaderCpy + boot_block;
    RequireInRange(block < m_dev_blocks);
    uint32_t phys[MAX_SOCKET_NUM] = {};
    BlockNumTranslate_Skip(static_cast<uint32_t>(block), phys, m_dwNumHeaderCpy);
    for (const uint32_t socket : SOCKETS)
        PutLe32(m_ecc_buf.Page(socket), offset, phys[socket]);
}

void IceraScheme::MakeBitmapPage(uint32_t socket) const
{
    const Bytes bitmap = m_ecc_buf.Fresh(socket).first(MainBytes());
    FillBytes(bitmap, 0);
    for (const BadBlkTable& entry : BadBlocks(socket)) {
        if (entry.bad_block < BitmapBlocks())
            bitmap[entry.bad_block / CHAR_BIT] |= 1 << entry.bad_block % CHAR_BIT;
    }
}

int IceraScheme::BB_InitialHandleBBMark()
{
    m_table_page_read = NONE;
    m_BadBlockInfo_p.Fill(0);
    return 1;
}

int IceraScheme::BB_TableQueryPage(int index, int& block, int& page)
{
    if (!IsHeaderCopy(index))
        return 0;
    block = index;
    page = BITMAP_PAGE;
    return 1;
}

int IceraScheme::BB_TableAnalyzeResult(int index, uint16_t** data)
{
    if (!IsHeaderCopy(index))
        return 0;
    for (const uint32_t socket : SOCKETS) {
        if (!IsActive(socket))
            continue;
        const Bytes page = m_ecc_buf.Page(socket);
        BBTable_Flexmemcpy(page.data(), data[socket]);
        SwapIfWideBus(page);
        if (!HasValidCodes(page, index, socket)) {
            Log("BB_TableAnalyzeResult ECC mismatch!\n");
            return 0;
        }
        MergeBitmap(page, socket);
    }
    m_table_page_read = index;
    return 1;
}

// A block that any copy calls bad is bad.
void IceraScheme::MergeBitmap(ConstBytes page, uint32_t socket)
{
    for (uint32_t block = 0; block < BitmapBlocks(); ++block) {
        if (page[block / CHAR_BIT] >> block % CHAR_BIT & 1)
            m_BadBlockInfo_p[block] |= 1 << socket;
    }
}

int IceraScheme::BB_GetBadBlockInfo(uint8_t* info)
{
    if (info == nullptr || m_table_page_read != BB_TableGetNumPages() - 1)
        return 0;
    std::ranges::copy(m_BadBlockInfo_p, info);
    return 1;
}
