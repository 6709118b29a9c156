// The page tables of a part.
#include "site/nand/CellArray.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace site {

CellArray::CellArray(const NandGeometry& geometry, PageStore& store)
    : m_geometry(geometry), m_store(store), m_erased(store.Erased(geometry.PageBytes()))
{}

// The reference may point into the table, where a later Program changes it and an Erase destroys
// it. A caller that needs the old contents must copy the page first.
const PageStore::Page& CellArray::Page(PageAddress address) const
{
    const PageStore::Page* page = Find(address);
    return page != nullptr ? *page : m_erased;
}

// Erasing leaves an empty entry in m_blocks, so its size is just an upper bound. With blocks 0 and
// 5 programmed and 5 erased again, the size is 6 and the result 1.
uint32_t CellArray::UsedBlocks() const
{
    const auto holds_data = [this](const PageStore::Page& page) { return HoldsData(page); };
    auto blocks = static_cast<uint32_t>(m_blocks.size());
    while (blocks > 0 && std::ranges::none_of(m_blocks[blocks - 1], holds_data))
        --blocks;
    return blocks;
}

void CellArray::Program(PageAddress address, Bytes contents)
{
    PageStore::Page& cells = Cells(address);
    if (!HoldsData(cells)) {
        cells = m_store.Store(contents);
        return;
    }
    std::vector<uint8_t> both(contents.size());
    // A bit stays 1 only if it is 1 in both: 0xF0 over 0x3C leaves 0x30.
    std::ranges::transform(contents, cells.Contents(), both.begin(), std::bit_and<uint8_t>());
    cells = m_store.Store(both);
}

void CellArray::Erase(uint32_t block)
{
    CheckRange({block, 0});
    if (block < m_blocks.size())
        m_blocks[block] = Block();
}

void CellArray::Replace(PageAddress address, Bytes contents)
{
    if (contents.size() > m_geometry.PageBytes())
        throw std::out_of_range("more bytes than a page holds");
    std::vector<uint8_t> padded(m_geometry.PageBytes(), 0xFF);
    std::ranges::copy(contents, padded.begin());

    const PageStore::Page page = m_store.Store(padded);
    // A page of nothing but 0xFF goes back to unprogrammed. The check for Programmed keeps Cells
    // from creating table entries just to clear them.
    if (HoldsData(page))
        Cells(address) = page;
    else if (Programmed(address))
        Cells(address) = {};
}

void CellArray::CheckRange(PageAddress address) const
{
    if (address.block >= m_geometry.blocks || address.page >= m_geometry.pages_per_block)
        throw std::out_of_range("no such page in the part");
}

const PageStore::Page* CellArray::Find(PageAddress address) const
{
    CheckRange(address);
    if (address.block >= m_blocks.size() || m_blocks[address.block].empty())
        return nullptr;
    const PageStore::Page& page = m_blocks[address.block][address.page];
    // An entry that exists but is null was never programmed, though another page of its block was.
    return page ? &page : nullptr;
}

PageStore::Page& CellArray::Cells(PageAddress address)
{
    CheckRange(address);
    if (address.block >= m_blocks.size())
        m_blocks.resize(address.block + 1);
    // Gives an erased block its null entries; a block that has them already is unchanged.
    m_blocks[address.block].resize(m_geometry.pages_per_block);
    return m_blocks[address.block][address.page];
}

// A page programmed with 0xFF throughout counts as programmed but holds no data. Comparing
// addresses to find it relies on the store keeping equal pages in one place.
bool CellArray::HoldsData(const PageStore::Page& page) const
{
    return page && page.Contents().data() != m_erased.Contents().data();
}

} // namespace site
