#include "module/schemes/skip/TechsonicScheme.h"

#include "module/schemes/skip/TableRoom.h"

#include <algorithm>

namespace {

constexpr uint32_t MAGIC_END_OFFSET = 13;
constexpr uint32_t COUNT_OFFSET = 16;
constexpr uint32_t ENTRY_BYTES = 2;

} // namespace

void TechsonicScheme::Initialize()
{
    BBMgr_Skip::Initialize();
    m_table_page = SocketPages(*this);
    m_blocks_offset = Setting(m_spec_func_offset);
    Require(m_blocks_offset < SureBlocks(), "the value of 'device blocks offset' is over range!");
    if (HasTable())
        RequireTableBlock(*this, ImageBlocks());
}

// Block 0 is not taken off: the last image block needs a part with one bad block fewer than
// allowed.
uint32_t TechsonicScheme::ImageBlocks() const
{
    return std::min(m_img_blocks, m_dev_blocks - m_blocks_offset - m_blk_bad_max);
}

void TechsonicScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    BlockNumTranslate_Skip(IsTable(block) ? 0 : block + m_blocks_offset + 1, phys, 0);
}

void TechsonicScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    RequireInRange(block < NumBlocksProgGet() && page < m_pages_per_blk);
    if (IsTable(block))
        m_table_page.HandOut(mode, data);
    else
        BBMgr_Skip::PageDataGet(block, page, mode, data, window);
}

bool TechsonicScheme::BadBlocksReadNotify()
{
    if (BBMgr_Skip::BadBlocksReadNotify())
        return true;
    if (HasTable()) {
        for (const uint32_t socket : SOCKETS)
            BuildTable(socket);
    }
    return NoSocketLeft();
}

void TechsonicScheme::BuildTable(uint32_t socket)
{
    const Bytes page = m_table_page.Fresh(socket);
    const uint32_t page_room = (PageBytes() - m_format.list_offset) / ENTRY_BYTES;
    if (!CheckTableRoom(*this, socket, std::min(page_room, m_format.count_max - 1)))
        return;

    PutText(page, 0, m_format.magic);
    PutU8(page, MAGIC_END_OFFSET, 0);
    FillBytes(Slice(page, COUNT_OFFSET, m_format.list_offset - COUNT_OFFSET), 0);
    PutLe16(page, COUNT_OFFSET, m_bb_listed[socket] + 1);
    for (size_t index = 0; const BadBlkTable& entry : BadBlocks(socket))
        PutLe16(page, m_format.list_offset + ENTRY_BYTES * index++, entry.bad_block);
}
