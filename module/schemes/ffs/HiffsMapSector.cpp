// Writes the HiFFS map sector.
#include "module/schemes/ffs/HiffsMapSector.h"

namespace {

constexpr uint8_t MAGIC[] = {0x0E, 0xC7, 0xB3, 0x5D};
constexpr size_t SEQUENCE_AT = 4;
constexpr size_t PAGE_INDEX_AT = 8;
constexpr size_t ENTRIES_AT = 12;
constexpr size_t ZEROS_AT = 492;
constexpr size_t SUM_AT = 508;
constexpr size_t WORD_BYTES = 4;

} // namespace

void WriteHiffsMapSector(Bytes page, uint32_t sequence, uint32_t page_index,
                         std::span<const uint32_t> map)
{
    PutBytes(page, 0, MAGIC);
    PutLe32(page, SEQUENCE_AT, sequence);
    PutLe32(page, PAGE_INDEX_AT, page_index);

    const size_t first = page_index * HIFFS_SECTOR_ENTRIES;
    for (size_t i = 0; i < HIFFS_SECTOR_ENTRIES && first + i < map.size(); ++i)
        PutLe32(page, ENTRIES_AT + i * WORD_BYTES, map[first + i]);

    FillBytes(Slice(page, ZEROS_AT, SUM_AT - ZEROS_AT), 0x00);
    PutLe32(page, SUM_AT, SumOfLe32(page.first(SUM_AT)));
}
