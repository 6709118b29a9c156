// The core of the schemes that put image block n into the n-th good block of each part. It does
// what BBMgr_Skip does with FailedParts::RUN_OUT_UNNOTICED, for schemes that are no BBMgr_Skip:
// their destructors leave out its line on the debug console.
#pragma once

#include "module/bbm/BadBlockMgr.h"

#include <algorithm>

class SkipScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        BlockNumTranslate_Skip(block, phys, 0);
    }
    uint32_t NumBlocksProgGet() override { return std::min(m_img_blocks, SureBlocks()); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

protected:
    // Counts words, so that a large page on a 16-bit bus is refused too.
    void RequireLargeSpareArea(SourceLine line = CALLER) const
    {
        constexpr uint32_t LARGE_SPARE_WORDS = 64;
        Require(m_spare_sz_words == LARGE_SPARE_WORDS, LARGE_PAGES_ONLY, ALG_ERROR_SETUP, line);
    }
};
