// Skips bad blocks: image block n goes to the n-th good block of each part. The image is cut
// m_blk_bad_max blocks short of the device, so that it fits every part that passes the base rules.
#pragma once

#include "module/bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Skip() override;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    // Counts good blocks from `start`. Past the device: error 40, active socket or not.
    virtual void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM], uint32_t start);
};
