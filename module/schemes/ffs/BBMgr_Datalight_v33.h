// Datalight FlashFX Pro 3.3: the layout of DbbmScheme.h with 24 blocks in 1024 reserved. The header
// lies in the second highest good block, and its pages keep the image's spare areas.
#pragma once

#include "module/schemes/ffs/DbbmScheme.h"

class BBMgrDatalight_v33 : public DbbmScheme {
public:
    explicit BBMgrDatalight_v33(const BB_SCHEME_PARAMS& params);
    ~BBMgrDatalight_v33() override;
};
