// Skips bad blocks: image block n goes to the n-th good block of each part. The image is cut
// m_blk_bad_max blocks short of the device, so that it fits every part that passes the base rules.
#pragma once

#include "module/bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    // What a part that has failed already does when its blocks run out before the image's.
    enum class FailedParts : bool {
        RAISE_40,          // it ends the job, as any other part would
        RUN_OUT_UNNOTICED, // its answer lies past the device, and nobody asks for it
    };

    using BadBlockMgr::BadBlockMgr; // FailedParts::RAISE_40
    BBMgr_Skip(const BB_SCHEME_PARAMS& params, FailedParts failed_parts, uint32_t bbmark_offset = 0)
        : BadBlockMgr(params, bbmark_offset), m_failed_parts(failed_parts)
    {}
    ~BBMgr_Skip() override;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

private:
    const FailedParts m_failed_parts = FailedParts::RAISE_40;
};
