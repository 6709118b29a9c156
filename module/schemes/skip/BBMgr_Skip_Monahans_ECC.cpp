// Skips bad blocks for Monahans targets. It computes no code: the image must bring it.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SkipScheme.h"
#include "platform/console.h"

class BBMgr_Skip_Monahans_ECC final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_Skip_Monahans_ECC() override { dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n"); }
};

REGISTER_BB_SCHEME(192, "Skip With Monahans ECC", "BBMgr_Skip_Monahans_ECC",
                   BBMgr_Skip_Monahans_ECC);
