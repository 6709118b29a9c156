// The layout of LgeScheme.h with two copies of the table, big-endian, signed 81 92 A5 A7:
//
//      0 .. 1975   the image, block for block
//   1976 .. 1983   the table, in the lowest and in the highest good block; image blocks 1976 and
//                  1977 stand for them
//   1984 ..        the reserve
//
// The last 7 of each sector's spare bytes are the BCH code of a Broadcom controller.
#pragma once

#include "module/schemes/ffs/LgeScheme.h"

class BBMgrRBALGE25 : public LgeScheme {
public:
    explicit BBMgrRBALGE25(const BB_SCHEME_PARAMS& params);
    ~BBMgrRBALGE25() override;

    void Initialize() override;
    uint32_t NumBlocksProgGet() override { return m_dwBBTDupBlock + 1; }

protected:
    void InitializeWith(uint32_t data_blocks, uint32_t rba_start);

private:
    bool IsTableBlock(uint32_t block) const override;
    void MapSocket(uint32_t socket) override;
    void PlaceTableBlocks(uint32_t socket);
    void EncodePage(Bytes page) const override;

    uint32_t m_dwBBTBlock = 0;
    uint32_t m_dwBBTDupBlock = 0;
};
