// What the LGE and Hyundai schemes share. Their loaders look for a bad-block table at fixed block
// numbers. It names, for each bad block, a replacement from a reserved block area (RBA), which is
// handed out from its top down. There are no settings; no more blocks may be bad than are reserved.
#pragma once

#include "module/bbm/BlockMap.h"
#include "module/bbm/SocketPages.h"

class RbaScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

protected:
    // What the table's header says. The count is not the number of its entries: it also has the bad
    // reserved blocks that were passed on the way to a replacement.
    struct BadBlkInfo {
        uint32_t dwBadBlkCnt = 0;
        uint32_t dwReDirectBlkIdx = 0; // the next reserved block to try
    };

    // Reports and checks the areas, runs the base Initialize, and takes the buffers.
    void SetUpAreas(uint32_t uba_start, uint32_t rba_start, uint32_t rba_blocks);

    // True when no socket is left.
    virtual bool CheckBadBlocks() { return BadBlockMgr::BadBlocksReadNotify(); }
    virtual void MapBlocks();

    // These two are called for failed sockets as well.
    virtual void MapSocket(uint32_t socket) = 0;
    virtual void BuildTablePage(uint32_t socket) = 0;

    // By image block. Its page 0 is the table page.
    virtual bool IsTableBlock(uint32_t block) const = 0;

    // Gives the block the next good one from dwReDirectBlkIdx down.
    void Replace(uint32_t socket, BadBlkTable& bad);
    void FailTableBlock(uint32_t socket, uint32_t block);

    uint32_t m_usRBAStart = 0;
    uint32_t m_usRBABlocks = 0;
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM];
    BlockMap dwBlockMap;
    SocketPages m_BBTPage;

private:
    void BMPBufferGenerate();
};
