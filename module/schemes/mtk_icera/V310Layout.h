// Where the blocks of a V310 image go on one socket's part.
//
//   image block 0      the highest good block
//   boot entry 0       the good blocks from block 0
//   other boot entries and code images
//                      the good blocks of the control list, in order; each entry starts where the
//                      area of the one before ends. A "position" is an index into that list
//   the CBR            keeps its positions: a bad one is replaced from the rest of its area
//   file systems       the blocks that the region tables name; a bad one is replaced from the
//                      reserve of its group, and the region's mapping table is patched to say so
#pragma once

#include "module/schemes/mtk_icera/V310ImageMap.h"

// In pages, counted by position.
struct PageRange {
    uint32_t firstPage = 0;
    uint32_t endPage = 0; // past the area of a boot entry, but the last page of a code image's
    uint32_t lastUsedPage = 0;
};

class V310Layout {
public:
    V310Layout() = default;
    V310Layout(BadBlockMgr& scheme, const V310ImageMap& image_map, uint32_t socket);

    void Clear();
    // Fails the socket when its good blocks do not suffice.
    void Build();

    // Both answer NO_BLOCK for an image block that has none.
    uint32_t DeviceBlock(uint32_t block) const { return At(m_blockMap, block); }
    uint32_t Position(uint32_t block) const { return At(m_blockIdx, block); }

    std::span<const PageRange> BootRanges() const { return m_bootRange; }
    std::span<const PageRange> CodeRanges() const { return m_codeRange; }
    uint32_t CbrStartBlock() const;

    // A page of a mapping table, in byte order; empty where the image's page stands.
    ConstBytes PatchedMapPage(uint32_t block, uint32_t page) const;

private:
    static uint32_t At(std::span<const uint32_t> entries, uint32_t index)
    {
        return index < entries.size() ? entries[index] : NO_BLOCK;
    }

    // These answer false when the part is short of blocks.
    bool MakeLastGoodBlockTable();
    bool MakeBootRemapTable();
    bool MakeCodeRemapTable();
    bool MakeFSRemapTable();
    bool PlaceFirstBootEntry(const tImage& image, uint32_t& position);
    bool PlaceCbr(const tImage& image, uint32_t& position);
    bool PlaceOnList(const tImage& image, uint32_t& position);
    bool PlaceDataBlocks(const V310Region& region, std::span<uint32_t> cursors);
    bool PlaceMapBlocks(const V310Region& region, uint32_t lowest_entry);

    bool BadBlockOverNum(const tImage& image) const;
    bool IsFree(uint32_t phys) const { return phys < m_usedMap.size() && !m_usedMap[phys]; }
    bool IsFreeIn(uint32_t group, Fdm5Entry entry) const;
    bool FindFreePosition(uint32_t& position) const;
    void Place(uint32_t block, uint32_t phys, uint32_t position);
    void MoveTableBlockLast(const tImage& image);
    uint32_t CloseRange(PageRange& range, const tImage& image, uint32_t position) const;

    Bytes MapData(const V310Region& region) const;
    void RecordReplacement(const V310Region& region, uint32_t data_block, uint32_t entry);
    void PatchMapData(const V310Region& region, uint64_t offset, uint32_t value);

    BadBlockMgr* m_scheme_p = nullptr;
    const V310ImageMap* m_map_p = nullptr;
    uint32_t m_socket = 0;

    FirmwareBuffer<uint32_t> m_blockMap;
    FirmwareBuffer<uint32_t> m_blockIdx;
    FirmwareBuffer<bool> m_usedMap; // by device block: bad, or taken by image block 0
    FirmwareBuffer<PageRange> m_bootRange;
    FirmwareBuffer<PageRange> m_codeRange;
    FirmwareBuffer<uint8_t> m_regionData;    // the mapping tables of all regions, as whole pages
    FirmwareBuffer<uint32_t> m_patchedBytes; // by image block: how much comes from m_regionData
};
