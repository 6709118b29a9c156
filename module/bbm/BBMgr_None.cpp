#include "module/bbm/BBMgr_None.h"

#include "module/bbm/Registration.h"
#include "platform/console.h"

#include <algorithm>

BBMgr_None::BBMgr_None(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    MoveMarkOnRequest(LAST_SECTOR_MARK_OFFSET);
}

BBMgr_None::~BBMgr_None()
{
    dbgprintf("BBMgr_None: dtor\n");
}

void BBMgr_None::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    std::fill_n(phys, MAX_SOCKET_NUM, block);
}

uint32_t BBMgr_None::NumBlocksProgGet()
{
    return CommonBlocks();
}

REGISTER_BB_SCHEME(0, "None", "BBMgr_None", BBMgr_None);
