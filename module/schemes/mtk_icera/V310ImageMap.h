// The layout that a MediaTek V310 image describes in its first block. All is little-endian, and
// lies in the main areas only. The header, at byte 0:
//
//    0  page size (16 bits)        12  FDM version, 0x500 (16)     32  offset of the boot table
//    2  block size in KB (16)      14  ECC version, 3 (16)         36  offset of the image table
//    8  bus width (8)              16  IMEX version, 1             40  offset of the control list
//    9  feature set, 0 (24)        44  boot entries (16)           46  images (16)
//
// Both tables hold tImage records. The images are the control block record (CBR), further code
// images, and then the file systems. The control list is a count and that many device blocks; the
// target addresses boot entries and code by their position in it.
#pragma once

#include "module/bbm/BadBlockMgr.h"
#include "module/schemes/mtk_icera/Fdm5Region.h"

struct tImage {
    enum Attribute : uint32_t {
        MAPPING_TABLE = 0x01, // its first block lists the positions of the others
        FILE_SYSTEM = 0x04,
        U_IMAGE = 0x10,
        TABLE_FROM_PAGE_1 = 0x20,
        TABLE_BLOCK_LAST = 0x40, // a mapping table too, in a block that follows the others
        B_IMAGE = 0x80,
    };

    bool Has(uint32_t any_of) const { return (attr & any_of) != 0; }
    bool StartsAt(uint32_t block) const { return blkCnt != 0 && startBlk == block; }

    uint32_t startBlk = 0;
    uint32_t blkCnt = 0;
    uint32_t attr = 0;
    uint32_t areaBlks = 0; // blocks set aside for it on the part; 0 for as many as it takes
};

struct V310Region : Fdm5Region {
    uint32_t disk = 0;   // which file system
    uint32_t number = 0; // within it
    uint32_t map_pages = 0;
    uint32_t map_blocks = 0;

    // How many the regions before it have, all together.
    uint64_t entries_before = 0;
    uint64_t map_pages_before = 0;
};

class V310ImageMap {
public:
    static constexpr const char* FILE_ERROR = "IM File Error.\n";

    V310ImageMap() = default;
    // Reads the map. What it names lies within the device; otherwise 553.
    explicit V310ImageMap(const BadBlockMgr& scheme);

    std::span<const tImage> BootImages() const { return m_bootImage; } // one at least
    std::span<const tImage> CodeImages() const { return mImage.span().first(m_codeImageCnt); }
    const tImage& Cbr() const { return mImage[0]; }
    bool HasBImage() const { return CodeImages().back().Has(tImage::B_IMAGE); }
    std::optional<uint32_t> UImage() const { return m_uImageIdx; }

    std::span<const uint32_t> ControlList() const { return m_ctrlInfo.span().subspan(1); }

    std::span<const V310Region> Regions() const { return m_regionHeader; }
    Fdm5Entry Entry(const V310Region& region, uint32_t index) const;
    uint64_t MapPages() const { return m_map_pages; } // of all regions

    // Fills the buffer from an image offset on, in byte order whatever the bus.
    enum ReadMode { MAIN_ONLY, WITH_SPARE };
    void GetImageData(uint64_t offset, Bytes buffer, ReadMode mode) const;

private:
    void ReadExactly(uint64_t offset, Bytes buffer) const;
    void ReadWords(uint64_t offset, std::span<uint32_t> words, ReadMode mode) const;
    uint32_t ReadWord(uint64_t offset) const;

    void CheckHeader(ConstBytes header) const;
    FirmwareBuffer<tImage> ReadDescriptors(uint32_t offset, uint32_t count) const;
    void ReadControlList(uint32_t offset);
    void InitCodeData();
    void InitFSData();
    uint32_t WalkRegions(std::span<V310Region> regions) const;
    V310Region ReadRegionHeader(uint32_t block) const;
    void ReadRegionTable(const V310Region& region);

    const BadBlockMgr* m_scheme_p = nullptr;
    FirmwareBuffer<tImage> m_bootImage;
    FirmwareBuffer<tImage> mImage;
    uint32_t m_codeImageCnt = 0;
    std::optional<uint32_t> m_uImageIdx;
    FirmwareBuffer<uint32_t> m_ctrlInfo; // the size, then the blocks
    FirmwareBuffer<V310Region> m_regionHeader;
    FirmwareBuffer<uint32_t> m_regionTable; // of all regions, one after the other
    uint64_t m_map_pages = 0;
};
