// The skip scheme under the id that MSM6100 jobs use, and the base of the partition schemes.
#pragma once

#include "module/bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Qualcomm() override;
};
