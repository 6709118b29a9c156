// Skips bad blocks for Thales Navigation targets.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SkipScheme.h"
#include "platform/console.h"

class BBMgr_Thales_Nav_Skip final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_Thales_Nav_Skip() override { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }
};

REGISTER_BB_SCHEME(23, "Thales Navigation Skip", "BBMgr_Thales_Nav_Skip", BBMgr_Thales_Nav_Skip);
