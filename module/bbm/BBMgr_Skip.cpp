#include "module/bbm/BBMgr_Skip.h"

#include "module/bbm/Registration.h"
#include "platform/console.h"

#include <algorithm>

BBMgr_Skip::~BBMgr_Skip()
{
    dbgprintf("BBMgr_Skip: dtor\n");
}

// A part that has failed is still translated. Past the device the plain rule's error names this
// file; that of RUN_OUT_UNNOTICED, raised for an active part only, names the registered one.
void BBMgr_Skip::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    if (m_failed_parts == FailedParts::RUN_OUT_UNNOTICED)
        return BlockNumTranslate_Skip(block, phys, 0);

    for (const uint32_t socket : SOCKETS) {
        phys[socket] = SkipBadBlocks(socket, block, 0);
        if (phys[socket] >= m_dev_blocks)
            m_flashapi_p->ExceptionThrow(ALG_ERROR_RANGE, __LINE__, "BBMgr_Skip", nullptr);
    }
}

uint32_t BBMgr_Skip::NumBlocksProgGet()
{
    return std::min(m_img_blocks, SureBlocks());
}

REGISTER_BB_SCHEME(1, "Skip Bad Blocks", "BBMgr_Skip", BBMgr_Skip);
