#include "module/bbm/BBMgr_Skip.h"

#include "module/bbm/Registration.h"
#include "platform/console.h"

#include <algorithm>

BBMgr_Skip::~BBMgr_Skip()
{
    dbgprintf("BBMgr_Skip: dtor\n");
}

void BBMgr_Skip::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    BlockNumTranslate(block, phys, 0);
}

void BBMgr_Skip::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM], uint32_t start)
{
    for (const uint32_t socket : SOCKETS) {
        phys[socket] = SkipBadBlocks(socket, block, start);
        if (phys[socket] >= m_dev_blocks)
            m_flashapi_p->ExceptionThrow(ALG_ERROR_RANGE, ThisLine(), "BBMgr_Skip", nullptr);
    }
}

uint32_t BBMgr_Skip::NumBlocksProgGet()
{
    return std::min(m_img_blocks, SureBlocks());
}

REGISTER_BB_SCHEME(1, "Skip Bad Blocks", "BBMgr_Skip", BBMgr_Skip);
