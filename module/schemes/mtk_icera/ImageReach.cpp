// Looks for data in the image blocks that no pass reaches.
#include "module/schemes/mtk_icera/ImageReach.h"

#include <algorithm>

bool IsWithinReach(BadBlockMgr& scheme, uint32_t first, uint32_t end)
{
    for (uint32_t block = std::max(first, scheme.NumBlocksProgGet()); block < end; ++block) {
        if (scheme.IsSelected(block) && scheme.HasImageData(block))
            return false;
    }
    return true;
}
