// The bad-block map of the mixed-style scheme. It takes the first pages of each block of a map
// partition, as sectors of 528 bytes that hold 2048 blocks each:
//
//   0    512 bytes of bitmap: 11 good, anything else bad
//   512  2 bytes of the image; in sector 1 the first is 01
//   514  4 bytes of the image; in sector 0 "Bbt0" for the device's last block, else "1tbB"
//   518  10 bytes of Reed-Solomon code over the bitmap bytes
#pragma once

#include "module/bbm/MtdBbtPage.h"
#include "module/bbm/SocketPages.h"

class MixedStyleMap {
public:
    explicit MixedStyleMap(BadBlockMgr& scheme) : m_scheme(scheme) {}

    // Part of the scheme's Initialize.
    void Allocate(FlashProgAPI& api);

    uint32_t PagesPerCopy() const;
    // When the blocks fill the last page exactly, the target expects an empty one behind it.
    bool IsTablePage(uint32_t page) const { return FirstBlock(page, 0) <= m_scheme.DeviceBlocks(); }

    // The socket's page, made from the image's. Valid until the next call for that socket.
    uint8_t* Build(uint32_t socket, const uint8_t* image_page, uint32_t page,
                   BBT_COPY_E copy) const;

    // Reading back: the bad blocks of all intact pages add up.
    void BeginScan() const;
    void Take(uint32_t socket, const uint16_t* words, uint32_t page) const;
    // Fills in `info` and answers 1 if every active socket had each page intact in some copy.
    int HandOver(uint8_t* info) const;

private:
    uint32_t FirstBlock(uint32_t page, uint32_t sector) const;
    bool IsIntact(Bytes bytes, uint32_t page) const;

    BadBlockMgr& m_scheme;
    SocketPages m_TablePage_p;
    FirmwareBuffer<uint8_t> m_BadBlockInfo_p; // a socket mask for each device block
    FirmwareBuffer<uint8_t> m_TableFoundPage; // and one for each page of a copy
};
