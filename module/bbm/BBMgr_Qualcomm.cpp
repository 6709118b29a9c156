#include "module/bbm/BBMgr_Qualcomm.h"

#include "module/bbm/Registration.h"
#include "platform/console.h"

BBMgr_Qualcomm::~BBMgr_Qualcomm()
{
    dbgprintf("BBMgr_Qualcomm: dtor\n");
}

REGISTER_BB_SCHEME(6, "Qualcomm MSM6100 style", "BBMgr_Qualcomm", BBMgr_Qualcomm);
