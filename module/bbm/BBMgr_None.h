// No bad-block handling: image block n goes to device block n, good or bad.
//
// Setting: "Bad Block Marker Offset" = 1 reads the factory mark at spare word 48.
#pragma once

#include "module/bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    explicit BBMgr_None(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset = 0);
    ~BBMgr_None() override;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return m_img_blocks; }
    bool BadBlocksReadNotify() override { return false; }
};
