// Skips bad blocks, but erases and programs block 0 even when it is marked bad. Despite the name,
// no code is checked or computed.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/FixedBlock0Scheme.h"
#include "platform/console.h"

class BBMgr_Skip_with_Check_image_ECC final : public FixedBlock0Scheme {
public:
    using FixedBlock0Scheme::FixedBlock0Scheme;
    ~BBMgr_Skip_with_Check_image_ECC() override
    {
        dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
    }

    bool BadBlocksReadNotify() override { return ApplyBaseRules(Block0::MayBeBad); }

    // The erase of the whole device would spare a marked block 0.
    int NeedBBMStyleErase() override { return 1; }
};

REGISTER_BB_SCHEME(254, "Skip with Check image ECC", "BBMgr_Skip_with_Check_image_ECC",
                   BBMgr_Skip_with_Check_image_ECC);
