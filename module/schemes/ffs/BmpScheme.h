// What the FlashFX Pro 3.0 and 4.1 schemes share. With D device blocks and a reserve of R:
//
//   0 .. D-R-1    user block area (UBA): the image, block for block
//   D-R .. D-1    reserved block area (RBA): the replacements of bad user blocks, and two adjacent
//                 blocks whose page 0 is a copy of the block map page (BmpPage.h)
//
// The image is a picture of the whole device, so its last R blocks are dropped. The first two of
// those stand for the BMP blocks; they are programmed, but neither verified nor read.
//
// "The device" is whatever the scheme was built with: a composite gives it only a part of one.
#pragma once

#include "module/bbm/MarkTable.h"
#include "module/bbm/SocketPages.h"
#include "module/schemes/ffs/BmpPage.h"

class BmpScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    // Reserves 24 blocks in 1024, whatever the device's own bad-block limit.
    void Initialize() override;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_UBABlocks + BMP_COPIES; }
    uint32_t NumBlocksReadGet() override { return m_UBABlocks; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

    int HasSpecialBBmark() override { return IsWideBus(); }
    uint16_t* GetSpecialBBmark() override { return m_SpecialBBMark.data(); }

protected:
    // After the base Initialize: lays out a reserve of m_blk_bad_max blocks and takes the page
    // buffers.
    void SetUpAreas();
    void SelectBmpBlocks() const;

    // Checks each socket's bad blocks and builds its pages. True when no socket is left.
    virtual bool BMPBufferGenerate();

    // Places the BMP pair and the replacements, and notes each replacement in the bad-block list.
    // `reserve` is the reserved blocks' entries, as far as the page has room for them, all free.
    // Answers the higher block of the pair. Failed sockets come here too.
    virtual uint32_t BlockMapGenerate(uint32_t socket, BmpMap reserve) = 0;

    virtual BmpHeader HeaderValues() const;

    // Gets each page as it would be programmed, with its spare area still erased.
    virtual void FinishBmpPage(Bytes /*page*/) const {}

    // For a part that needs more than `reserve` has. One that has failed already gets no line.
    void FailForLackOfEntries(uint32_t socket);

    uint32_t BlockOf(uint32_t entry) const { return m_dev_blocks - 1 - entry; }

    uint32_t m_RBAStartBlock = 0;
    uint32_t m_RBABlocks = 0;
    uint32_t m_UBABlocks = 0; // the image blocks that are programmed

private:
    void CheckBadBlockCount(uint32_t socket);
    void BuildPages(uint32_t socket, BmpMap map);

    SocketPages m_BMPBuf;
    FirmwareBuffer<uint8_t> m_BlankPage;
    MarkTable m_SpecialBBMark;
    uint32_t m_BMPPhyBlock[MAX_SOCKET_NUM] = {}; // of copy 0; copy 1 is in the next block
};
