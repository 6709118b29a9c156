// Places the boot entries and the code images of a V310 image on one part.
#include "module/schemes/mtk_icera/V310Layout.h"

#include <algorithm>

V310Layout::V310Layout(BadBlockMgr& scheme, const V310ImageMap& image_map, uint32_t socket)
    : m_scheme_p(&scheme), m_map_p(&image_map), m_socket(socket),
      m_blockMap(scheme.Allocate(scheme.DeviceBlocks(), NO_BLOCK)),
      m_blockIdx(scheme.Allocate(scheme.DeviceBlocks(), NO_BLOCK)),
      m_usedMap(scheme.Allocate<bool>(scheme.DeviceBlocks())),
      m_bootRange(scheme.Allocate<PageRange>(image_map.BootImages().size())),
      m_codeRange(scheme.Allocate<PageRange>(image_map.CodeImages().size())),
      m_patchedBytes(scheme.Allocate<uint32_t>(scheme.DeviceBlocks()))
{
    if (image_map.MapPages() != 0)
        m_regionData = scheme.Allocate<uint8_t>(image_map.MapPages() * scheme.PageBytes());
}

void V310Layout::Clear()
{
    m_blockMap.Fill(NO_BLOCK);
    m_blockIdx.Fill(NO_BLOCK);
    m_usedMap.Fill(false);
    m_patchedBytes.Fill(0);
}

void V310Layout::Build()
{
    for (const BadBlockMgr::BadBlkTable& entry : m_scheme_p->BadBlocks(m_socket))
        m_usedMap[entry.bad_block] = true;

    if (!MakeLastGoodBlockTable())
        m_scheme_p->FailSocket(m_socket, nullptr);
    else if (!MakeBootRemapTable() || !MakeCodeRemapTable() || !MakeFSRemapTable())
        m_scheme_p->FailSocket(m_socket,
                               Text("Not enough blocks on SKT %d \n", SchemeKit::Shown(m_socket)));
}

bool V310Layout::MakeLastGoodBlockTable()
{
    const uint32_t top = m_scheme_p->GoodBlockBelow(m_socket, m_scheme_p->DeviceBlocks());
    if (top == NO_BLOCK)
        return false;
    m_usedMap[top] = true;
    m_blockMap[0] = top;
    return true;
}

bool V310Layout::MakeBootRemapTable()
{
    const uint32_t pages = m_scheme_p->PagesPerBlock();
    uint32_t position = 0;
    for (uint32_t i = 0; i < m_bootRange.size(); ++i) {
        const tImage& image = m_map_p->BootImages()[i];
        if (!BadBlockOverNum(image) ||
            !(i == 0 ? PlaceFirstBootEntry(image, position) : PlaceOnList(image, position)))
            return false;

        // The area of entry 0 counts from its block number in the image.
        PageRange& range = m_bootRange[i];
        range.firstPage = (i == 0 ? image.startBlk : Position(image.startBlk)) * pages;
        range.endPage = CloseRange(range, image, position);
        position = range.endPage / pages;
    }
    return true;
}

uint32_t V310Layout::CbrStartBlock() const
{
    return BootRanges().back().endPage / m_scheme_p->PagesPerBlock();
}

bool V310Layout::MakeCodeRemapTable()
{
    const uint32_t pages = m_scheme_p->PagesPerBlock();
    uint32_t position = CbrStartBlock();
    for (uint32_t i = 0; i < m_codeRange.size(); ++i) {
        const tImage& image = m_map_p->CodeImages()[i];
        PageRange& range = m_codeRange[i];
        range.firstPage = position * pages;
        if (!BadBlockOverNum(image) ||
            !(i == 0 ? PlaceCbr(image, position) : PlaceOnList(image, position)))
            return false;
        if (image.Has(tImage::TABLE_BLOCK_LAST))
            MoveTableBlockLast(image);

        const uint32_t end_page = CloseRange(range, image, position);
        range.endPage = end_page - 1;
        position = end_page / pages;
    }
    return true;
}

// True when the image may be placed. Its block numbers are taken for device blocks here.
bool V310Layout::BadBlockOverNum(const tImage& image) const
{
    uint32_t used = 0;
    for (uint32_t i = 0; i < image.blkCnt; ++i)
        used += m_usedMap[image.startBlk + i];
    return image.areaBlks == 0 || used <= image.areaBlks;
}

// The boot ROM reads this one without the control list. What follows goes on from the position of
// its last block, if the list has that block.
bool V310Layout::PlaceFirstBootEntry(const tImage& image, uint32_t& position)
{
    for (uint32_t i = 0; i < image.blkCnt; ++i, ++position) {
        while (position < m_usedMap.size() && m_usedMap[position])
            ++position;
        if (!IsFree(position))
            return false;
        Place(image.startBlk + i, position, position);
    }

    const std::span<const uint32_t> list = m_map_p->ControlList();
    const auto last = std::ranges::find(list, DeviceBlock(image.startBlk + image.blkCnt - 1));
    if (last != list.end())
        position = static_cast<uint32_t>(last - list.begin()) + 1;
    return true;
}

bool V310Layout::PlaceCbr(const tImage& image, uint32_t& position)
{
    const std::span<const uint32_t> list = m_map_p->ControlList();
    uint32_t spare = position + image.blkCnt;
    if (spare > list.size())
        return false;
    for (uint32_t i = 0; i < image.blkCnt; ++i, ++position) {
        if (IsFree(list[position]))
            Place(image.startBlk + i, list[position], position);
        else if (FindFreePosition(spare))
            Place(image.startBlk + i, list[spare++], position);
        else
            return false;
    }
    position = spare;
    return true;
}

bool V310Layout::PlaceOnList(const tImage& image, uint32_t& position)
{
    for (uint32_t i = 0; i < image.blkCnt; ++i, ++position) {
        if (!FindFreePosition(position))
            return false;
        Place(image.startBlk + i, m_map_p->ControlList()[position], position);
    }
    return true;
}

bool V310Layout::FindFreePosition(uint32_t& position) const
{
    const std::span<const uint32_t> list = m_map_p->ControlList();
    while (position < list.size() && !IsFree(list[position]))
        ++position;
    return position < list.size();
}

void V310Layout::Place(uint32_t block, uint32_t phys, uint32_t position)
{
    m_blockMap[block] = phys;
    m_blockIdx[block] = position;
}

// The first image block takes the last place, and the others move down by one.
void V310Layout::MoveTableBlockLast(const tImage& image)
{
    for (uint32_t i = 1; i < image.blkCnt; ++i) {
        std::swap(m_blockMap[image.startBlk], m_blockMap[image.startBlk + i]);
        std::swap(m_blockIdx[image.startBlk], m_blockIdx[image.startBlk + i]);
    }
}

// `position` follows the image's last block. Answers the page after its area.
uint32_t V310Layout::CloseRange(PageRange& range, const tImage& image, uint32_t position) const
{
    const uint32_t pages = m_scheme_p->PagesPerBlock();
    range.lastUsedPage = position * pages - 1;
    return image.areaBlks == 0 ? position * pages : range.firstPage + image.areaBlks * pages;
}
