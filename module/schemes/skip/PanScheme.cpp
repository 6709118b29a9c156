#include "module/schemes/skip/PanScheme.h"

#include <algorithm>

namespace {

struct BootArea {
    uint32_t main_words;
    uint32_t pages_per_block;
    uint32_t blocks;
    uint32_t reserve_blocks;
};

constexpr BootArea findNumBootBlocks[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

} // namespace

PanScheme::PanScheme(const BB_SCHEME_PARAMS& params) : BadBlockMgr(params)
{
    const BootArea* area = std::ranges::find_if(findNumBootBlocks, [&](const BootArea& row) {
        return row.main_words == m_mainarea_sz_words && row.pages_per_block == m_pages_per_blk;
    });
    Require(area != std::end(findNumBootBlocks),
            "Device with these parameters is not found in table", ALG_ERROR_RANGE);
    m_boot_blocks = area->blocks;
    m_reserve_blocks = area->reserve_blocks;
}

// The selection needs no commit: the block count ends where it does.
void PanScheme::Initialize()
{
    BadBlockMgr::Initialize();
    Deselect(PoolStart(), m_dev_blocks);
}

void PanScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    TranslateByReplacement(block, phys);
}

uint32_t PanScheme::NumBlocksProgGet()
{
    return std::min(m_img_blocks, PoolStart());
}

bool PanScheme::BadBlocksReadNotify()
{
    BadBlockMgr::BadBlocksReadNotify();
    for (const uint32_t socket : SOCKETS) {
        CheckBudget(socket);
        ReplaceBadBlocks(socket);
    }
    return NoSocketLeft();
}

void PanScheme::ReplaceBadBlocks(uint32_t socket)
{
    uint32_t replacement = m_boot_blocks;
    for (BadBlkTable& entry : BadBlocks(socket)) {
        entry.replace_block = entry.bad_block;
        if (entry.bad_block >= PoolStart())
            continue;
        replacement = GoodBlockBelow(socket, replacement, PoolStart());
        if (replacement != NO_BLOCK)
            entry.replace_block = replacement;
        else
            Require(!IsActive(socket), "Too many bad blocks in Device", ALG_ERROR_RANGE);
    }
}
