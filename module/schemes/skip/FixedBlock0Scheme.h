// The core of the skip schemes that keep image block 0 in device block 0 whatever its mark says:
// the boot ROM knows no other place to look.
#pragma once

#include "module/bbm/BBMgr_Skip.h"

#include <algorithm>

class FixedBlock0Scheme : public BBMgr_Skip {
public:
    explicit FixedBlock0Scheme(const BB_SCHEME_PARAMS& params)
        : BBMgr_Skip(params, FailedParts::RUN_OUT_UNNOTICED)
    {}

    // A bad block 0 still shifts the other blocks, which leaves device block 1 empty.
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        if (block == 0)
            std::fill_n(phys, MAX_SOCKET_NUM, 0);
        else
            BBMgr_Skip::BlockNumTranslate(block, phys);
    }
};
