// What schemes ask of the bad-block lists when they place blocks, and of the geometry when they
// build pages.
#include "module/bbm/BadBlockMgr.h"

#include <algorithm>

const BadBlockMgr::BadBlkTable* BadBlockMgr::FindBadBlock(uint32_t socket, uint32_t block) const
{
    const auto list = BadBlocks(socket);
    const auto entry = std::ranges::find(list, block, &BadBlkTable::bad_block);
    return entry != list.end() ? &*entry : nullptr;
}

uint32_t BadBlockMgr::CountBadBlocks(uint32_t socket, uint32_t first, uint32_t last) const
{
    return static_cast<uint32_t>(std::ranges::count_if(BadBlocks(socket), [&](const auto& entry) {
        return entry.bad_block >= first && entry.bad_block <= last;
    }));
}

uint32_t BadBlockMgr::SkipBadBlocks(uint32_t socket, uint32_t block, uint32_t start) const
{
    while (const uint32_t skipped = CountBadBlocks(socket, start, block)) {
        if (block >= NO_BLOCK - skipped)
            return NO_BLOCK;
        start = block + 1;
        block += skipped;
    }
    return block;
}

uint32_t BadBlockMgr::GoodBlockBelow(uint32_t socket, uint32_t limit, uint32_t lowest) const
{
    if (limit == NO_BLOCK)
        return NO_BLOCK;
    for (uint32_t block = limit; block-- > lowest;) {
        if (!IsListedBad(socket, block))
            return block;
    }
    return NO_BLOCK;
}

void BadBlockMgr::TranslateByReplacement(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) const
{
    for (const uint32_t socket : SOCKETS) {
        const BadBlkTable* entry = FindBadBlock(socket, block);
        phys[socket] = entry != nullptr ? entry->replace_block : block;
    }
}

void BadBlockMgr::HandOutToAll(uint8_t* page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM])
{
    mode = DATA_MODE_GANG;
    std::fill_n(data, MAX_SOCKET_NUM, page);
}

void BadBlockMgr::LeaveOut(uint32_t socket, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM])
{
    if (mode == DATA_MODE_GANG)
        std::fill_n(data + 1, MAX_SOCKET_NUM - 1, data[0]);
    mode = DATA_MODE_SET;
    data[socket] = nullptr;
}

Bytes BadBlockMgr::SectorSpare(Bytes page, uint32_t sector) const
{
    return Slice(page, MainBytes() + sector * SECTOR_SPARE_BYTES, SECTOR_SPARE_BYTES);
}

bool BadBlockMgr::HasImageData(uint32_t block) const
{
    const auto buffer = Allocate<uint8_t>(PageBytes());
    for (uint32_t page = 0; page < PagesPerBlock(); ++page) {
        ReadImagePadded(ImageOffset(block, page), buffer);
        if (!IsBlank(buffer))
            return true;
    }
    return false;
}

Bytes BadBlockMgr::ImagePage(uint32_t block, uint32_t page, ImagePageInfo& window)
{
    uint8_t* data = nullptr;
    BadBlockMgr::PageDataGetRead(block, page, data, window);
    return {data, m_page_sz_bytes};
}

void BadBlockMgr::SwapIfWideBus(Bytes bytes) const
{
    if (IsWideBus())
        SwapBytePairs(bytes);
}

void BadBlockMgr::SwapUnlessFirmwareDoes(Bytes bytes) const
{
    if (IsWideBus() && !m_flashapi_p->JobOptionGet(JOB_OPTION_BYTE_SWAP))
        SwapBytePairs(bytes);
}
