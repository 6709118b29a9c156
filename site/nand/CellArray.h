// The cells of a part: what each page holds, and whether it was programmed since its last erase.
#pragma once

#include "site/nand/NandConfig.h"
#include "site/nand/PageStore.h"

namespace site {

// A page that the geometry does not have throws std::out_of_range.
class CellArray {
public:
    CellArray(const NandGeometry& geometry, PageStore& store);

    const PageStore::Page& Page(PageAddress address) const;
    bool Programmed(PageAddress address) const { return Find(address) != nullptr; }
    bool Programmed(uint32_t block) const
    {
        return block < m_blocks.size() && !m_blocks[block].empty();
    }

    // One more than the last block that holds anything but 0xFF.
    uint32_t UsedBlocks() const;

    // Only clears bits. `contents` is a whole page.
    void Program(PageAddress address, Bytes contents);
    void Erase(uint32_t block);

    // Sets bits as well; 0xFF follows `contents`.
    void Replace(PageAddress address, Bytes contents);

private:
    using Block = std::vector<PageStore::Page>; // empty while erased

    void CheckRange(PageAddress address) const;
    const PageStore::Page* Find(PageAddress address) const;
    PageStore::Page& Cells(PageAddress address);
    bool HoldsData(const PageStore::Page& page) const;

    NandGeometry m_geometry;
    PageStore& m_store;
    PageStore::Page m_erased;
    std::vector<Block> m_blocks; // up to the last one that was ever programmed
};

} // namespace site
