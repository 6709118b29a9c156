// The layout that an Icera modem's boot ROM reads. The two schemes on it differ in the page code.
//
//   from block 0        copies of the header block, each in its own block
//   after them          copies of the boot code, skipping bad blocks into the gap that follows
//   from the FS start   up to five partitions, each skipping into the gap before the next
//
// Settings, all optional: "ICERA: Header Copies", "ICERA: Max BB in Header Area", "ICERA: Boot Code
// Blocks", "ICERA: Boot Code Copies", "ICERA: Filesystem Start Block", and a start and a number of
// blocks for each partition.
//
// Page 0 of a header block is the image's, with these little-endian 32-bit fields:
//    0  checksum of bytes 4 to 59
//   16  blocks of the device
//   20  number of this copy
//   24  first device block of boot copies 0 to 3, however many there are
// Page 1 has a bit for each block, least significant first, set for a bad one. A later job can take
// the bad blocks from there.
//
// Both pages are cut into pieces of 528 bytes without regard to main and spare area. The code of
// piece j lies at spare byte 16 j + 8, so the last piece covers the codes of the others.
#pragma once

#include "module/bbm/SocketPages.h"

class IceraScheme : public BadBlockMgr {
public:
    // The debug console's lines that name the scheme.
    struct Headings {
        const char* initialize;
        const char* layout;
    };

    IceraScheme(const BB_SCHEME_PARAMS& params, Headings headings)
        : BadBlockMgr(params), m_headings(headings)
    {}

    void Initialize() override;
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
    int BBMDisturbBlankCheck() override { return m_dwMaxBBallowedWithinHeaderArea != 0; }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableGetNumPages() override { return static_cast<int>(m_dwNumHeaderCpy); }
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_GetBadBlockInfo(uint8_t* info) override;

protected:
    static constexpr uint32_t BOOT_POSITIONS = 4;

    // The hooks get pages in byte order, whatever the bus.
    virtual void PutCodes(Bytes page) const = 0;
    // May spoil the codes of the page, which is copy `index` as read from the socket.
    virtual bool HasValidCodes(Bytes page, int index, uint32_t socket) const = 0;
    // Comes before the checksum.
    virtual void PutOwnHeaderFields() {}

    uint32_t CodeOffset(uint32_t piece) const;

    // Gives each socket's header the device block of a block of the boot code.
    void PutBootPosition(uint32_t offset, int64_t boot_block);

    uint32_t m_dwBootCodeBlocks = 1;

private:
    static constexpr uint32_t FS_PARTITIONS = 5;
    static constexpr int NONE = -1;

    void ReadSettings();
    void ReadPartitions();
    void ComputeBudgets();
    void DeselectGaps();
    void PrintLayout();
    bool IsUsed(uint32_t partition);
    int FindFSPartition(uint32_t block);

    void CheckBudgets(uint32_t socket);
    void CheckBitmapReach(uint32_t socket);

    void MakeHeaderPages(uint32_t block, ConstBytes image_page);
    void MakeBitmapPage(uint32_t socket) const;
    void MergeBitmap(ConstBytes page, uint32_t socket);
    uint32_t BitmapBlocks() const;
    bool IsHeaderCopy(int index) const { return static_cast<uint32_t>(index) < m_dwNumHeaderCpy; }

    Headings m_headings = {};
    uint32_t m_dwNumHeaderCpy = 4;
    uint32_t m_dwMaxBBallowedWithinHeaderArea = 0;
    uint32_t m_dwBootCodeCopies = 4;
    uint32_t m_dwImageFSStartBlock = 16;
    uint32_t m_boot_spare = 0; // the gap after the boot code

    uint32_t m_fs_start[FS_PARTITIONS] = {};
    uint32_t m_fs_blocks[FS_PARTITIONS] = {};
    int32_t m_fs_bb_max[FS_PARTITIONS] = {};

    SocketPages m_ecc_buf;
    FirmwareBuffer<uint8_t> m_BadBlockInfo_p; // a socket mask per block, from the parts' bitmaps
    int m_table_page_read = NONE;
};
