// The pages that all FDM schemes generate. FdmScheme.h has their layouts.
#include "module/schemes/mtk_icera/FdmScheme.h"

#include <algorithm>

namespace {

constexpr size_t BOOT_BLOCKS_AT = 50;
constexpr uint32_t BOOT_BLOCKS = 6;

constexpr size_t SPACE_COUNT_AT = 4;
constexpr size_t SPACE_ENTRIES_AT = 8;
constexpr size_t SPACE_IMAGES_AT = 128;
constexpr size_t SPACE_SUM_AT = 268;
constexpr size_t EXTENT_BYTES = 8;
constexpr size_t SPACE_IMAGES_BYTES = 2 * EXTENT_BYTES;
constexpr size_t SPACE_ENTRY_BYTES = 12;
constexpr uint32_t SPACE_ENTRIES = 14;

constexpr size_t PATTERN_VALUE_AT[] = {64, 320};
constexpr uint32_t REGION_SPARE_BLOCKS = 12;

Bytes SpaceEntry(Bytes main, uint32_t index)
{
    const size_t at = SPACE_ENTRIES_AT + index * SPACE_ENTRY_BYTES;
    return Slice(main, at < SPACE_IMAGES_AT ? at : at + SPACE_IMAGES_BYTES, SPACE_ENTRY_BYTES);
}

} // namespace

void FdmScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                            uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    GeneratePage({block, page, {data[0], PageBytes()}, mode, data});
}

uint32_t FdmScheme::Position(uint32_t socket, uint32_t block) const
{
    return m_blk_map.Get(socket, block);
}

uint32_t FdmScheme::FirstPosition(uint32_t socket, const Partition& partition) const
{
    return partition.IsUsed() ? Position(socket, partition.start) : 0;
}

// The boot loader is image blocks `first` to `end` - 1. The boot ROM wants device blocks here,
// whatever the other pages hold.
void FdmScheme::PutBootBlocks(Bytes main, uint32_t socket, uint32_t first, uint32_t end) const
{
    for (uint32_t record = 0; record < BOOT_RECORDS; ++record) {
        for (uint32_t i = 0; i < BOOT_BLOCKS; ++i) {
            const uint32_t block = first + 1 + i;
            PutLe16(main, record * BOOT_RECORD_BYTES + BOOT_BLOCKS_AT + i * sizeof(uint16_t),
                    block < end ? m_blk_map.Get(socket, block) : 0);
        }
    }
}

void FdmScheme::MakeListHeaderPage(const PageRequest& request)
{
    Generate(request, [](Bytes main, Bytes, uint32_t) {
        PutText(main, 0, "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
    });
}

void FdmScheme::PutExtent(Bytes field, uint32_t socket, const Partition& partition) const
{
    PutLe32(field, 0, FirstPosition(socket, partition));
    PutLe32(field, WORD_BYTES, partition.IsUsed() ? Position(socket, partition.End() - 1) : 0);
}

void FdmScheme::PutSpaceEntry(Bytes entry, uint32_t socket, const Partition& partition) const
{
    PutExtent(entry, socket, partition);
    PutLe32(entry, EXTENT_BYTES,
            partition.max_blocks != 0 ? GetLe32(entry, 0) + partition.max_blocks - 1
                                      : GetLe32(entry, WORD_BYTES));
}

void FdmScheme::MakeSpacePage(const PageRequest& request, const SpacePage& space)
{
    const Listing& listing = space.listing;
    GenerateControlPage(request, [&](Bytes main, uint32_t socket) {
        PutLe32(main, SPACE_COUNT_AT, listing.count);
        FillBytes(Slice(main, SPACE_ENTRIES_AT, SPACE_SUM_AT - SPACE_ENTRIES_AT), 0);
        for (uint32_t i = 0; i < SPACE_ENTRIES && listing.first + i < listing.limit; ++i) {
            const Partition& partition = m_partitions[listing.first + i];
            if (partition.IsUsed() && &partition != listing.left_out)
                PutSpaceEntry(SpaceEntry(main, i), socket, partition);
        }

        const Bytes images = Slice(main, SPACE_IMAGES_AT, SPACE_IMAGES_BYTES);
        FillBytes(images);
        if (space.u_image != nullptr)
            PutExtent(images, socket, *space.u_image);
        if (space.b_image != nullptr)
            PutExtent(images.subspan(EXTENT_BYTES), socket, *space.b_image);
        PutLe32(main, SPACE_SUM_AT, SumOfLe32(Slice(main, 0, SPACE_SUM_AT)));
    });
}

void FdmScheme::PutListEntry(Bytes main, size_t at, uint32_t position, const Partition& partition)
{
    PutLe32(main, at, position);
    if (partition.Has(Partition::ENFB))
        PutText(main, at + WORD_BYTES, "ENFB");
    else if (partition.Has(Partition::RESB))
        PutText(main, at + WORD_BYTES, "RESB");
}

// After a table that just fills its pages, one more page gets no entry but a fresh spare.
void FdmScheme::MakeBlockTablePage(const PageRequest& request, const Partition& partition,
                                   uint32_t index, uint32_t entries_per_page)
{
    const uint32_t first = index * entries_per_page;
    if (first > partition.size)
        return;
    const uint32_t count = std::min(entries_per_page, partition.size - first);
    GenerateControlPage(request, [&](Bytes main, uint32_t socket) {
        for (uint32_t i = 0; i < count; ++i)
            PutLe32(main, i * WORD_BYTES, Position(socket, partition.start + 1 + first + i));
    });
}

std::optional<uint32_t> FdmScheme::PatternRegion(const PageRequest& request) const
{
    if (request.page != 0 || request.block < PatternBlock(0) ||
        request.block >= PatternBlock(m_region_num))
        return std::nullopt;
    return request.block - PatternBlock(0);
}

uint32_t FdmScheme::PatternValue(uint32_t socket, uint32_t region) const
{
    return BadBlocksInRegion(socket, region) + REGION_SPARE_BLOCKS;
}

void FdmScheme::MakePatternPage(const PageRequest& request, uint32_t region)
{
    Generate(request, [&](Bytes main, Bytes spare, uint32_t socket) {
        const uint32_t value = PatternValue(socket, region);
        for (const size_t at : PATTERN_VALUE_AT)
            PutLe32(main, at, value);
        m_spare.Write(main, spare, true, value);
    });
}
