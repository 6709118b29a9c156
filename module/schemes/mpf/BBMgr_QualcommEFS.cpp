#include "module/schemes/mpf/BBMgr_QualcommEFS.h"

#include "module/bbm/Registration.h"
#include "platform/console.h"

BBMgr_QualcommEFS::~BBMgr_QualcommEFS()
{
    dbgprintf("BBMgr_QualcommEFS: dtor\n");
}

void BBMgr_QualcommEFS::CheckBadBlocks(uint32_t socket)
{
    if (IsListedBad(socket, m_DevFSStart))
        FailSocket(socket, Text("Device FS Start block is bad on DUT %d.", Shown(socket)));
    else
        EfsScheme::CheckBadBlocks(socket);
}

REGISTER_BB_SCHEME(9, "Qualcomm MSM6100 EFS style", "BBMgr_QualcommEFS", BBMgr_QualcommEFS);
