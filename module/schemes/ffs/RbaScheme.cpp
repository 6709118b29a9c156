// The set-up and the steps of a power-up that the LGE and Hyundai schemes have in common.
#include "module/schemes/ffs/RbaScheme.h"

#include "module/schemes/ffs/ReservedArea.h"
#include "platform/console.h"

void RbaScheme::SetUpAreas(uint32_t uba_start, uint32_t rba_start, uint32_t rba_blocks)
{
    m_usRBAStart = rba_start;
    m_usRBABlocks = rba_blocks;
    Log("Device Total Blocks=%d, Reserved Area Blocks = %d", m_dev_blocks, m_usRBABlocks);
    Log("User Block Start=%d", uba_start);
    CheckAreas(*this, m_img_blocks, uba_start, m_usRBAStart, m_usRBABlocks);

    m_blk_bad_max = std::min(m_blk_bad_max, m_usRBABlocks);
    BadBlockMgr::Initialize();
    dwBlockMap = BlockMap(*this);
    m_BBTPage = SocketPages(*this);
}

bool RbaScheme::BadBlocksReadNotify()
{
    if (CheckBadBlocks())
        return true;
    MapBlocks();
    BMPBufferGenerate();
    return NoSocketLeft();
}

void RbaScheme::MapBlocks()
{
    dbgprintf("MapBlocks()\n");
    for (const uint32_t socket : SOCKETS)
        dbgprintf("BadBlockNum[%d] = %d\n", socket, m_bb_listed[socket]);
    dbgprintf("m_usRBAStart#%d\n", m_usRBAStart);

    for (const uint32_t socket : SOCKETS) {
        m_stBadBlkInfo[socket] = {.dwReDirectBlkIdx = m_usRBAStart + m_usRBABlocks - 1};
        MapSocket(socket);
    }
}

void RbaScheme::Replace(uint32_t socket, BadBlkTable& bad)
{
    BadBlkInfo& info = m_stBadBlkInfo[socket];
    for (; IsListedBad(socket, info.dwReDirectBlkIdx); --info.dwReDirectBlkIdx)
        ++info.dwBadBlkCnt;
    bad.replace_block = info.dwReDirectBlkIdx--;
    dbgprintf(
        "Skt#%d: fill a Replace Block of Invalid Block:: InvalidBlock#%d, RelocatedBlock#%d\n",
        socket, bad.bad_block, bad.replace_block);
}

void RbaScheme::FailTableBlock(uint32_t socket, uint32_t block)
{
    FailSocket(socket, Text("Not enough blocks for bad block table area %d on DUT%d \n", block,
                            Shown(socket)));
}

void RbaScheme::BMPBufferGenerate()
{
    dbgprintf("BBMgrRBA4LGE::BMPBufferGenerate()\n");
    for (const uint32_t socket : SOCKETS) {
        dbgprintf("BBMgrRBA4LGE::Make BadBlock Table Data\n");
        BuildTablePage(socket);
    }
}

void RbaScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    dwBlockMap.Translate(block, phys);
}

void RbaScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                            uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page == 0 && IsTableBlock(block)) {
        dbgprintf("Map Block = %d\n", block);
        m_BBTPage.HandOut(mode, data);
    }
}
