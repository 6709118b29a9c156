// Writes the FlashFX block map page.
#include "module/schemes/ffs/BmpPage.h"

#include "module/bbm/Sectors.h"

namespace {

constexpr uint8_t SIGNATURE[] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

constexpr size_t RBA_START_AT[] = {8, 16};
constexpr size_t BLOCK_SIZE_AT[] = {12, 20};
constexpr size_t COPY_FLAG_AT = 14;
constexpr size_t PAGE_SIZE_AT = 22;
constexpr size_t RBA_BLOCKS_AT[] = {26, 28};

constexpr uint16_t COPY_FLAGS[BMP_COPIES] = {0x0000, 0xFFFF};

} // namespace

uint32_t BmpBlockSizeCode(uint32_t block_bytes)
{
    constexpr uint32_t SMALLEST = 0x8000;
    constexpr uint32_t LARGEST = 0x200000;
    const bool has_code =
        std::has_single_bit(block_bytes) && block_bytes >= SMALLEST && block_bytes <= LARGEST;
    return has_code ? std::countr_zero(block_bytes) : block_bytes;
}

void WriteBmp(Bytes main, const BmpHeader& header, uint32_t copy, BmpMap map)
{
    PutBytes(main, 0, SIGNATURE);
    for (const size_t at : RBA_START_AT)
        PutLe32(main, at, InsertParityBit<31>(header.rba_start));
    for (const size_t at : BLOCK_SIZE_AT)
        PutLe16(main, at, InsertParityBit<15>(header.block_size));
    for (const size_t at : RBA_BLOCKS_AT)
        PutLe16(main, at, InsertParityBit<15>(header.rba_blocks));
    PutLe16(main, COPY_FLAG_AT, COPY_FLAGS[copy]);
    PutLe16(main, PAGE_SIZE_AT,
            main.size() <= SMALL_MAIN_BYTES ? SMALL_MAIN_BYTES : LARGE_MAIN_BYTES);

    for (size_t entry = 0; entry < map.size(); ++entry)
        PutLe32(main, BMP_HEADER_BYTES + entry * sizeof(uint32_t), map[entry]);
}
