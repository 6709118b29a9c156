// The pages of a V310 image that tell the target where everything lies. The image brings them; the
// scheme fills in each part's own positions, as little-endian 32-bit words.
//
//   boot layout     page 1 of boot entry 0
//       12          first page of boot entry 1; at 16, the page after the boot area
//       28 + 20 i   first and end page of boot entry i + 1
//   CBR             page 0 of the CBR
//       64          its own position
//   list            page 2 of the CBR
//       20          the position before the CBR, its first and its last
//       36 + 16 i   first and last page of code image i from 1 on, U- and B-image excepted
//   space           page 3 of the CBR
//       8, 144      code images 1 to 10, and 11 to 20: first, last used and last position
//       128         first and last used position of the U-image, then of the B-image
//       268         the sum of the words before
//   mapping table   the first block of a code image that has one
//       4 k         position of the image's block k + 1, up to the block after its end
#pragma once

#include "module/schemes/mtk_icera/V310Layout.h"

class V310ControlPages {
public:
    V310ControlPages(const BadBlockMgr& scheme, const V310ImageMap& image_map)
        : m_scheme(scheme), m_map(image_map)
    {}

    // 553 when the image has more entries than these pages can list.
    void RequireRoom() const;

    enum Kind { NONE, BOOT_LAYOUT, CBR, LIST, SPACE, MAPPING_TABLE };
    struct Page {
        Kind kind = NONE;
        // Of a mapping table: the image block of its first entry, and the number of entries.
        uint32_t first_block = 0;
        uint32_t blocks = 0;
    };

    Page Identify(uint32_t block, uint32_t page) const;
    // `main` is the image's main area, in byte order.
    void Patch(const Page& page, Bytes main, const V310Layout& layout) const;

private:
    Page MappingTablePage(const tImage& image, uint32_t page) const;
    bool IsListed(uint32_t image) const;
    uint32_t BlockOf(uint32_t page) const { return page / m_scheme.PagesPerBlock(); }

    void MakeListPage(Bytes main, const V310Layout& layout) const;
    void MakeSpacePage(Bytes main, const V310Layout& layout) const;
    void PutUsedBlocks(Bytes main, uint32_t offset, const PageRange& range) const;

    const BadBlockMgr& m_scheme;
    const V310ImageMap& m_map;
};
