// Free pages hold only 0xFF. Left unprogrammed they read the same, and the target's file system
// can still write them. A job may skip all of them, or only those at the end of each block.
#include "module/stdnand/StdNand.h"

#include <climits>

// Worked out each time the block is programmed: the image may be another by now.
void StdNand::CheckBlockFreePages(ImagePageInfo& window, uint32_t block)
{
    if (!SkipsFreePages() || block >= m_ImgBlocks)
        return;

    for (uint32_t page = 0; page < m_PagesPerBlk; ++page) {
        const PageData content = FetchPage(window, block, page);
        CheckPageFree(content.IsGang() ? content.data[0] : nullptr, block, page, content.words);
    }

    uint16_t run_start = NO_FREE_RUN;
    for (uint32_t page = m_PagesPerBlk; page > 0 && IsPageFree(block, page - 1); --page)
        run_start = static_cast<uint16_t>(page - 1);
    m_pBlockLastFreeSpaceBgnPage[block] = run_start;
}

// A page without data common to all sockets is never free.
void StdNand::CheckPageFree(const uint8_t* data, uint32_t block, uint32_t page, uint32_t words)
{
    const bool is_free = data != nullptr && IsBlank({data, BytesOf(words)});

    const uint32_t index = block * m_PagesPerBlk + page;
    const uint8_t bit = 1 << (index % CHAR_BIT);
    uint8_t& bits = m_pPageFreeStatus[index / CHAR_BIT];
    bits = is_free ? bits | bit : bits & ~bit;
}

bool StdNand::IsPageFree(uint32_t block, uint32_t page) const
{
    const uint32_t index = block * m_PagesPerBlk + page;
    return ((m_pPageFreeStatus[index / CHAR_BIT] >> (index % CHAR_BIT)) & 1) != 0;
}

bool StdNand::SkipPageAsFree(uint32_t block, uint32_t page) const
{
    if (!SkipsFreePages() || block >= m_ImgBlocks)
        return false;
    return m_bSkipFreePages ? IsPageFree(block, page) : page >= m_pBlockLastFreeSpaceBgnPage[block];
}
