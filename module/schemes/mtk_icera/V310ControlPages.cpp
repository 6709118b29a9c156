// Recognises the control pages of a V310 image, and fills in one part's positions.
#include "module/schemes/mtk_icera/V310ControlPages.h"

#include <algorithm>

namespace {

constexpr uint32_t WORD = 4;

constexpr uint32_t BRLYT_PAGE = 1;
constexpr uint32_t BRLYT_START_AT = 12;
constexpr uint32_t BRLYT_END_AT = 16;
constexpr uint32_t BRLYT_RANGES_AT = 28;
constexpr uint32_t BRLYT_RANGE_STRIDE = 20;

constexpr uint32_t CBR_PAGE = 0;
constexpr uint32_t CBR_START_AT = 64;

constexpr uint32_t LIST_PAGE = 2;
constexpr uint32_t LIST_CBR_PREVIOUS_AT = 20;
constexpr uint32_t LIST_CBR_START_AT = 24;
constexpr uint32_t LIST_CBR_END_AT = 28;
constexpr uint32_t LIST_RANGES_AT = 36;
constexpr uint32_t LIST_RANGE_STRIDE = 16;

constexpr uint32_t SPACE_PAGE = 3;
constexpr uint32_t SPACE_BANKS_AT[] = {8, 144};
constexpr uint32_t SPACE_BANK_ENTRIES = 10;
constexpr uint32_t SPACE_ENTRIES = 20;
constexpr uint32_t SPACE_ENTRY_BYTES = 12;
constexpr uint32_t SPACE_U_IMAGE_AT = 128;
constexpr uint32_t SPACE_B_IMAGE_AT = 136;
constexpr uint32_t SPACE_SUM_AT = 268;

constexpr uint32_t RANGE_BYTES = 2 * WORD;

uint32_t BootRangeAt(uint32_t entry)
{
    return BRLYT_RANGES_AT + BRLYT_RANGE_STRIDE * (entry - 1);
}

uint32_t CodeRangeAt(uint32_t image)
{
    return LIST_RANGES_AT + LIST_RANGE_STRIDE * image;
}

void PutRange(Bytes main, uint32_t offset, const PageRange& range)
{
    PutLe32(main, offset, range.firstPage);
    PutLe32(main, offset + WORD, range.endPage);
}

void MakeBRLYTPage(Bytes main, const V310Layout& layout)
{
    const std::span<const PageRange> ranges = layout.BootRanges();
    PutLe32(main, BRLYT_START_AT, ranges.size() > 1 ? ranges[1].firstPage : 0);
    PutLe32(main, BRLYT_END_AT, ranges.back().endPage);
    for (uint32_t i = 1; i < ranges.size(); ++i)
        PutRange(main, BootRangeAt(i), ranges[i]);
}

void MakeCBRPage(Bytes main, const V310Layout& layout)
{
    PutLe32(main, CBR_START_AT, layout.CbrStartBlock());
}

void MakeMappingTablePage(Bytes main, const V310Layout& layout, const V310ControlPages::Page& page)
{
    for (uint32_t i = 0; i < page.blocks; ++i)
        PutLe32(main, i * WORD, layout.Position(page.first_block + i));
}

} // namespace

void V310ControlPages::RequireRoom() const
{
    const auto require_room_at = [&](uint32_t offset) {
        m_scheme.Require(offset + RANGE_BYTES <= m_scheme.MainBytes(), V310ImageMap::FILE_ERROR);
    };
    for (uint32_t i = 1; i < m_map.BootImages().size(); ++i)
        require_room_at(BootRangeAt(i));
    for (uint32_t i = 1; i < m_map.CodeImages().size(); ++i) {
        if (IsListed(i))
            require_room_at(CodeRangeAt(i));
    }
}

// The U- and the B-image have places of their own in the space page.
bool V310ControlPages::IsListed(uint32_t image) const
{
    return !m_map.CodeImages()[image].Has(tImage::U_IMAGE | tImage::B_IMAGE);
}

V310ControlPages::Page V310ControlPages::Identify(uint32_t block, uint32_t page) const
{
    if (m_map.BootImages()[0].StartsAt(block) && page == BRLYT_PAGE)
        return {BOOT_LAYOUT};
    if (m_map.Cbr().StartsAt(block))
        return {page == CBR_PAGE     ? CBR
                : page == LIST_PAGE  ? LIST
                : page == SPACE_PAGE ? SPACE
                                     : NONE};

    for (const tImage& image : m_map.CodeImages().subspan(1)) {
        if (image.StartsAt(block) && image.Has(tImage::MAPPING_TABLE | tImage::TABLE_BLOCK_LAST))
            return MappingTablePage(image, page);
    }
    return {};
}

V310ControlPages::Page V310ControlPages::MappingTablePage(const tImage& image, uint32_t page) const
{
    const uint32_t first_page = image.Has(tImage::TABLE_FROM_PAGE_1) ? 1 : 0;
    if (page < first_page)
        return {};
    const uint32_t per_page = m_scheme.MainBytes() / WORD;
    const uint32_t before = per_page * (page - first_page);
    if (before >= image.blkCnt)
        return {};
    return {MAPPING_TABLE, image.startBlk + 1 + before, std::min(per_page, image.blkCnt - before)};
}

void V310ControlPages::Patch(const Page& page, Bytes main, const V310Layout& layout) const
{
    switch (page.kind) {
    case BOOT_LAYOUT:
        return MakeBRLYTPage(main, layout);
    case CBR:
        return MakeCBRPage(main, layout);
    case LIST:
        return MakeListPage(main, layout);
    case SPACE:
        return MakeSpacePage(main, layout);
    case MAPPING_TABLE:
        return MakeMappingTablePage(main, layout, page);
    case NONE:
        return;
    }
}

void V310ControlPages::MakeListPage(Bytes main, const V310Layout& layout) const
{
    const uint32_t cbr_start = layout.CbrStartBlock();
    PutLe32(main, LIST_CBR_PREVIOUS_AT, cbr_start - 1);
    PutLe32(main, LIST_CBR_START_AT, cbr_start);
    PutLe32(main, LIST_CBR_END_AT, cbr_start + m_map.Cbr().areaBlks - 1);
    for (uint32_t i = 1; i < layout.CodeRanges().size(); ++i) {
        if (IsListed(i))
            PutRange(main, CodeRangeAt(i), layout.CodeRanges()[i]);
    }
}

void V310ControlPages::MakeSpacePage(Bytes main, const V310Layout& layout) const
{
    const std::span<const PageRange> ranges = layout.CodeRanges();
    FillBytes(Slice(main, SPACE_U_IMAGE_AT, 2 * RANGE_BYTES));
    if (m_map.UImage())
        PutUsedBlocks(main, SPACE_U_IMAGE_AT, ranges[*m_map.UImage()]);
    if (m_map.HasBImage())
        PutUsedBlocks(main, SPACE_B_IMAGE_AT, ranges.back());

    for (uint32_t entry = 0; entry < SPACE_ENTRIES && entry + 1 < ranges.size(); ++entry) {
        if (!IsListed(entry + 1))
            continue;
        const uint32_t offset = SPACE_BANKS_AT[entry / SPACE_BANK_ENTRIES] +
                                entry % SPACE_BANK_ENTRIES * SPACE_ENTRY_BYTES;
        PutUsedBlocks(main, offset, ranges[entry + 1]);
        PutLe32(main, offset + RANGE_BYTES, BlockOf(ranges[entry + 1].endPage));
    }

    PutLe32(main, SPACE_SUM_AT, SumOfLe32(Slice(main, 0, SPACE_SUM_AT)));
}

void V310ControlPages::PutUsedBlocks(Bytes main, uint32_t offset, const PageRange& range) const
{
    PutLe32(main, offset, BlockOf(range.firstPage));
    PutLe32(main, offset + WORD, BlockOf(range.lastUsedPage));
}
