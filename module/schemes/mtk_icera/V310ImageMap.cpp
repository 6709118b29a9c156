// Reads the image map of a V310 image, and checks each number before anything relies on it.
#include "module/schemes/mtk_icera/V310ImageMap.h"

#include "platform/console.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t HEADER_BYTES = 48;
constexpr size_t PAGE_SIZE_AT = 0;
constexpr size_t BLOCK_SIZE_AT = 2;
constexpr size_t IO_WIDTH_AT = 8; // the feature set is the rest of this word
constexpr size_t FDM_VERSION_AT = 12;
constexpr size_t ECC_VERSION_AT = 14;
constexpr size_t IMEX_VERSION_AT = 16;
constexpr size_t BOOT_TABLE_AT = 32;
constexpr size_t IMAGE_TABLE_AT = 36;
constexpr size_t CONTROL_LIST_AT = 40;
constexpr size_t BOOT_COUNT_AT = 44;
constexpr size_t IMAGE_COUNT_AT = 46;

constexpr uint32_t FDM_VERSION = 0x500;
constexpr uint32_t ECC_VERSION = 3;
constexpr uint32_t IMEX_VERSION = 1;
constexpr uint32_t KILOBYTE = 1024;

constexpr uint32_t WORD_BYTES = 4;
constexpr uint32_t DESCRIPTOR_WORDS = 4;
constexpr uint32_t CBR_BLOCK_COUNT_AT = 20; // in the first page of the CBR
constexpr uint32_t CBR_COPIES = 2;

constexpr const char* NO_CBR = "Invalid mImage[0] blocks";

} // namespace

V310ImageMap::V310ImageMap(const BadBlockMgr& scheme) : m_scheme_p(&scheme)
{
    uint8_t header[HEADER_BYTES] = {};
    GetImageData(0, header, MAIN_ONLY);
    CheckHeader(header);

    const uint32_t boot_count = GetLe16(header, BOOT_COUNT_AT);
    const uint32_t image_count = GetLe16(header, IMAGE_COUNT_AT);
    scheme.Require(boot_count != 0, FILE_ERROR);
    scheme.Require(image_count != 0, NO_CBR);
    m_bootImage = ReadDescriptors(GetLe32(header, BOOT_TABLE_AT), boot_count);
    mImage = ReadDescriptors(GetLe32(header, IMAGE_TABLE_AT), image_count);

    while (m_codeImageCnt < image_count && !mImage[m_codeImageCnt].Has(tImage::FILE_SYSTEM))
        ++m_codeImageCnt;
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_codeImageCnt %d m_fsImageCnt %d \n",
              m_codeImageCnt, image_count - m_codeImageCnt);

    ReadControlList(GetLe32(header, CONTROL_LIST_AT));
    InitCodeData();
    if (m_codeImageCnt < image_count)
        InitFSData();
}

void V310ImageMap::GetImageData(uint64_t offset, Bytes buffer, ReadMode mode) const
{
    const BadBlockMgr& scheme = *m_scheme_p;
    if (offset >= scheme.ImageOffset(scheme.DeviceBlocks()) || buffer.empty()) {
        dbgprintf("offset %d pbuf 0x%X size %d\n", static_cast<uint32_t>(offset),
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer.data())),
                  static_cast<uint32_t>(buffer.size()));
        scheme.Raise(ALG_ERROR_SETUP, "Invalid parameter for GetImageData.\n");
    }

    if (mode == WITH_SPARE)
        ReadExactly(offset, buffer);
    for (Bytes rest = buffer; mode == MAIN_ONLY && !rest.empty();) {
        const auto column = static_cast<uint32_t>(offset % scheme.PageBytes());
        scheme.Require(column <= scheme.MainBytes(), FILE_ERROR);
        const size_t size = std::min<size_t>(rest.size(), scheme.MainBytes() - column);
        ReadExactly(offset, rest.first(size));
        rest = rest.subspan(size);
        offset += scheme.PageBytes() - column;
    }
    scheme.SwapIfWideBus(buffer);
}

void V310ImageMap::ReadExactly(uint64_t offset, Bytes buffer) const
{
    m_scheme_p->Require(m_scheme_p->ReadImagePadded(offset, buffer) == buffer.size(),
                        "Size unmatch.\n");
}

// Each word is converted where its bytes were read to.
void V310ImageMap::ReadWords(uint64_t offset, std::span<uint32_t> words, ReadMode mode) const
{
    const Bytes bytes(reinterpret_cast<uint8_t*>(words.data()), words.size_bytes());
    GetImageData(offset, bytes, mode);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = GetLe32(bytes, i * WORD_BYTES);
}

uint32_t V310ImageMap::ReadWord(uint64_t offset) const
{
    uint32_t word = 0;
    ReadWords(offset, {&word, 1}, MAIN_ONLY);
    return word;
}

void V310ImageMap::CheckHeader(ConstBytes header) const
{
    const BadBlockMgr& scheme = *m_scheme_p;
    const uint32_t page_size = GetLe16(header, PAGE_SIZE_AT);
    const uint32_t block_size = GetLe16(header, BLOCK_SIZE_AT);
    const uint32_t io_width = GetU8(header, IO_WIDTH_AT);
    const uint32_t features = GetLe32(header, IO_WIDTH_AT) >> CHAR_BIT;
    const uint32_t fdm = GetLe16(header, FDM_VERSION_AT);
    const uint32_t ecc = GetLe16(header, ECC_VERSION_AT);
    const uint32_t imex = GetLe32(header, IMEX_VERSION_AT);
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() pageSize %d fdmVer %d \n", page_size, fdm);

    if (features != 0 || fdm != FDM_VERSION || ecc != ECC_VERSION || imex != IMEX_VERSION) {
        dbgprintf(
            "IM File is not supported. FeatureSet 0x%X FDMVer 0x%X ECCVer 0x%X IMEXVer 0x%X\n",
            features, fdm, ecc, imex);
        scheme.Raise(ALG_ERROR_SETUP, "IM File is not supported");
    }
    if (block_size != scheme.BlockMainBytes() / KILOBYTE || page_size != scheme.MainBytes() ||
        io_width != scheme.WordBytes() * CHAR_BIT) {
        dbgprintf("IM File is unmatch with device. blockSize 0x%X pageSize 0x%X ioWidth 0x%X\n",
                  block_size, page_size, io_width);
        scheme.Raise(ALG_ERROR_SETUP, "IM File is unmatch with device");
    }
}

FirmwareBuffer<tImage> V310ImageMap::ReadDescriptors(uint32_t offset, uint32_t count) const
{
    const auto words = m_scheme_p->Allocate<uint32_t>(count * DESCRIPTOR_WORDS);
    ReadWords(offset, words, MAIN_ONLY);

    auto images = m_scheme_p->Allocate<tImage>(count);
    for (const uint32_t* word = words.data(); tImage & image : images) {
        image = {.startBlk = word[0], .blkCnt = word[1], .attr = word[2], .areaBlks = word[3]};
        word += DESCRIPTOR_WORDS;
        const uint64_t end = uint64_t{image.startBlk} + image.blkCnt;
        m_scheme_p->Require(image.blkCnt == 0 || end <= m_scheme_p->DeviceBlocks(), FILE_ERROR);
    }
    return images;
}

void V310ImageMap::ReadControlList(uint32_t offset)
{
    const uint32_t device_blocks = m_scheme_p->DeviceBlocks();
    const uint32_t size = ReadWord(offset);
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_ctrlInfo.size %d \n", size);
    m_scheme_p->Require(size != 0 && size <= device_blocks, FILE_ERROR);
    m_ctrlInfo = m_scheme_p->Allocate<uint32_t>(1 + size);
    ReadWords(offset, m_ctrlInfo, MAIN_ONLY);

    constexpr uint32_t SAMPLE = 461;
    dbgprintf(
        "BBMgr_MTK_WCT_V310::Initialize() m_ctrlInfo.phyBlkIdx[0] 0x%X m_ctrlInfo.phyBlkIdx[461] 0x%X \n",
        ControlList()[0], SAMPLE < size ? ControlList()[SAMPLE] : 0);
    for (const uint32_t block : ControlList())
        m_scheme_p->Require(block < device_blocks, FILE_ERROR);
}

void V310ImageMap::InitCodeData()
{
    const BadBlockMgr& scheme = *m_scheme_p;
    scheme.Require(m_codeImageCnt != 0, NO_CBR);
    for (uint32_t i = 0; i < m_codeImageCnt; ++i) {
        scheme.Require(!mImage[i].Has(tImage::B_IMAGE) || i + 1 == m_codeImageCnt,
                       "B-Image is not the last code image");
        if (mImage[i].Has(tImage::U_IMAGE)) {
            scheme.Require(HasBImage(), "U-Image is not the last code image");
            m_uImageIdx = i;
        }
    }

    // The CBR's descriptor gives its whole area. How much of it is in use, the CBR says itself.
    tImage& cbr = mImage[0];
    scheme.Require(cbr.blkCnt != 0, NO_CBR);
    const uint32_t normal_blocks = ReadWord(scheme.ImageOffset(cbr.startBlk) + CBR_BLOCK_COUNT_AT);
    dbgprintf("BBMgr_MTK_WCT_V310::InitCodeData() m_normalCBRBlockCount %d\n", normal_blocks);
    scheme.Require(normal_blocks != 0, NO_CBR);
    scheme.Require(normal_blocks <= cbr.blkCnt / CBR_COPIES, FILE_ERROR);
    cbr.areaBlks = cbr.blkCnt;
    cbr.blkCnt = CBR_COPIES * normal_blocks;

    for (const std::span<const tImage> table : {BootImages(), CodeImages()}) {
        for (const tImage& image : table)
            scheme.Require(image.areaBlks <= scheme.DeviceBlocks(), FILE_ERROR);
    }
}

void V310ImageMap::InitFSData()
{
    m_scheme_p->Require(m_codeImageCnt < mImage.size(), "There is no need to make FS.\n");
    dbgprintf("BBMgr_MTK_WCT_V310::InitFSData() Start\n");
    m_regionHeader = m_scheme_p->Allocate<V310Region>(WalkRegions({}));
    WalkRegions(m_regionHeader);

    uint64_t entries = 0;
    for (V310Region& region : m_regionHeader) {
        region.entries_before = entries;
        region.map_pages_before = m_map_pages;
        entries += region.PhysicalBlkNum;
        m_map_pages += region.map_pages;
    }
    m_regionTable = m_scheme_p->Allocate<uint32_t>(entries);
    for (const V310Region& region : m_regionHeader)
        ReadRegionTable(region);
}

// Stores as many regions as there is room for, and answers how many there are.
uint32_t V310ImageMap::WalkRegions(std::span<V310Region> regions) const
{
    uint32_t count = 0;
    uint32_t blocks = 0;
    for (uint32_t disk = 0; m_codeImageCnt + disk < mImage.size(); ++disk) {
        const tImage& image = mImage[m_codeImageCnt + disk];
        blocks += image.blkCnt;
        m_scheme_p->Require(image.blkCnt != 0 && blocks <= m_scheme_p->DeviceBlocks(), FILE_ERROR);

        const uint32_t end = image.startBlk + image.blkCnt;
        for (uint32_t block = image.startBlk, number = 0; block < end; ++number, ++count) {
            V310Region region = ReadRegionHeader(block);
            region.disk = disk;
            region.number = number;
            block = region.End(region.map_blocks);
            m_scheme_p->Require(block <= end, FILE_ERROR);
            if (count < regions.size())
                regions[count] = region;
        }
    }
    return count;
}

V310Region V310ImageMap::ReadRegionHeader(uint32_t block) const
{
    const BadBlockMgr& scheme = *m_scheme_p;
    uint8_t header[Fdm5Region::HEADER_BYTES] = {};
    GetImageData(scheme.ImageOffset(block), header, WITH_SPARE);

    V310Region region{Fdm5Region::Parse(block, header)};
    region.map_pages = DivideRoundingUp(region.mapping_table_size, scheme.MainBytes());
    region.map_blocks = DivideRoundingUp(region.map_pages, scheme.PagesPerBlock());
    scheme.Require(region.IsSound(region.map_blocks, scheme.DeviceBlocks()) &&
                       region.map_pages != 0 && region.PhysicalBlkNum != 0,
                   FILE_ERROR);
    return region;
}

void V310ImageMap::ReadRegionTable(const V310Region& region)
{
    const BadBlockMgr& scheme = *m_scheme_p;
    ReadWords(scheme.ImageOffset(region.first_block) + Fdm5Region::EntryOffset(0),
              m_regionTable.span().subspan(region.entries_before, region.PhysicalBlkNum),
              WITH_SPARE);
    for (uint32_t i = 0; i < region.PhysicalBlkNum; ++i)
        scheme.Require(region.IsSoundEntry(i, Entry(region, i), scheme.DeviceBlocks()), FILE_ERROR);
}

Fdm5Entry V310ImageMap::Entry(const V310Region& region, uint32_t index) const
{
    return Fdm5Entry::Parse(m_regionTable[region.entries_before + index]);
}
