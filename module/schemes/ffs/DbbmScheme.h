// What the FlashFX Pro 3.3 and Tera schemes share. With D device blocks and a reserve of R:
//
//   0 .. D-R-1    the image, block for block
//   D-R .. D-1    from the top down: two header blocks, of which one stays erased for the target's
//                 next header; then the replacements of bad blocks, in ascending order of these
//
//   "BB: max allowed"      R, if it is below D
//   "Serial Number" (0)    goes into the header
//
// The image is a picture of the whole device. Its reserved blocks are dropped, and one of its last
// two stands for the header block: the header covers the main areas of that block's first pages.
// Fields are little-endian. The target counts the header blocks on top of R, though only R blocks
// are kept free: the other two serve as replacements only in a job that does not program them.
//
//    0  8  "dBBM5.00"
//    8  4  serial number
//   12  4  12
//   16  2  pages per block
//   18  2  logarithm of the main area's bytes
//   20  2  R + 2
//   22  2  0
//   24  4  D - (R + 2)
//   28  4  R + 2
//   32  4  1
//   36  4  the block for the next header, 24 bits
//   40  4  0
//   44  4  CRC-32 of the header, entries included, with this field 0
//   48     R + 2 entries of 32 bits, from the top block down: all ones if free, else a 28-bit block
//          number below a state. State 0 replaces the block named, or is bad and names itself;
//          state 1 is a header block, and names itself.
#pragma once

#include "module/bbm/SocketPages.h"

class DbbmScheme : public BadBlockMgr {
public:
    void Initialize() override;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_img_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

protected:
    struct Style {
        uint32_t reserved_per_1024_blocks = 0;
        bool header_on_top = false; // the header takes the last block, not the one before it
    };

    DbbmScheme(const BB_SCHEME_PARAMS& params, Style style) : BadBlockMgr(params), m_style(style) {}

    virtual void ReadOwnSettings() {}

    // Gets each header page, with the image's spare area.
    virtual void FinishHeaderPage(Bytes /*page*/) const {}

    // For the targets that look for a signature and a status byte in a header page's spare area.
    // They know two page sizes.
    bool HasSmallPages() const;
    bool HasLargePages() const;
    void PutSpareSignature(Bytes page) const;

private:
    uint32_t ReserveStart() const { return SureBlocks(); }
    uint32_t HeaderImageBlock() const { return m_img_blocks - (m_style.header_on_top ? 1 : 2); }
    uint32_t HeaderPages() const { return m_HeaderBytes / MainBytes() + 1; }

    void ReadSettings();
    void CheckGeometry() const;
    void SelectBlocks() const;
    uint32_t PlaceHeaderBlocks(uint32_t socket);
    void PlaceReplacements(uint32_t socket, uint32_t below);
    bool TakesImageData(uint32_t block) const;
    void BMPBufferGenerate(uint32_t socket) const;
    void PutFields(Bytes fields, uint32_t socket) const;
    void PutEntries(Bytes entries, uint32_t socket) const;

    Style m_style;
    uint32_t m_ReservedAreaBlocks = 0; // as the target counts them
    uint32_t m_SerialNumber = 0;
    uint32_t m_HeaderBytes = 0;
    SocketPages m_HeaderBuf; // as one run of bytes for each socket
    SocketPages m_PageBuf;
    uint32_t m_HeaderPhyBlock[MAX_SOCKET_NUM] = {};
    uint32_t m_HeaderPhyBlockNext[MAX_SOCKET_NUM] = {};
};
