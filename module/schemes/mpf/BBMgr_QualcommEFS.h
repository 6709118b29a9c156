// For the MSM6100, whose file system must begin in exactly the device start block.
#pragma once

#include "module/schemes/mpf/EfsScheme.h"

class BBMgr_QualcommEFS : public EfsScheme {
public:
    using EfsScheme::EfsScheme;
    ~BBMgr_QualcommEFS() override;

protected:
    void CheckBadBlocks(uint32_t socket) override;
};
