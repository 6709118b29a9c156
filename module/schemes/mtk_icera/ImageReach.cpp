// Looks for data in the image blocks that no pass reaches.
#include "module/schemes/mtk_icera/ImageReach.h"

#include <algorithm>

namespace {

bool HasData(const BadBlockMgr& scheme, uint32_t block)
{
    const auto buffer = scheme.Allocate<uint8_t>(scheme.PageBytes());
    for (uint32_t page = 0; page < scheme.PagesPerBlock(); ++page) {
        scheme.ReadImagePadded(scheme.ImageOffset(block, page), buffer);
        if (!IsBlank(buffer))
            return true;
    }
    return false;
}

} // namespace

bool IsWithinReach(BadBlockMgr& scheme, uint32_t first, uint32_t end)
{
    for (uint32_t block = std::max(first, scheme.NumBlocksProgGet()); block < end; ++block) {
        if (scheme.IsSelected(block) && HasData(scheme, block))
            return false;
    }
    return true;
}
