// Registers FlashFX Pro 3.3.
#include "module/schemes/ffs/BBMgr_Datalight_v33.h"

#include "module/bbm/Registration.h"
#include "platform/console.h"

BBMgrDatalight_v33::BBMgrDatalight_v33(const BB_SCHEME_PARAMS& params)
    : DbbmScheme(params, {.reserved_per_1024_blocks = 24, .header_on_top = false})
{}

BBMgrDatalight_v33::~BBMgrDatalight_v33()
{
    dbgprintf("BBMgrDatalight_v33: dtor\n");
}

REGISTER_BB_SCHEME(206, "Datalight FlashFX Pro 3.3", "BBMgr_Datalight_v33", BBMgrDatalight_v33);
