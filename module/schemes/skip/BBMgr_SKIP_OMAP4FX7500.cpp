// Skips bad blocks for OMAP4 FX7500 targets, which boot from device block 0. It must be good.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/FixedBlock0Scheme.h"
#include "platform/console.h"

class BBMgr_SKIP_OMAP4FX7500 final : public FixedBlock0Scheme {
public:
    using FixedBlock0Scheme::FixedBlock0Scheme;
    ~BBMgr_SKIP_OMAP4FX7500() override { dbgprintf("BBMgr_SKIP_OMAP4FX7500: dtor\n"); }
};

REGISTER_BB_SCHEME(228, "SKIP OMAP4FX7500", "BBMgr_SKIP_OMAP4FX7500", BBMgr_SKIP_OMAP4FX7500);
