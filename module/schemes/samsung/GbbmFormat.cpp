// The sectors and spare areas of GBBM2 control blocks.
#include "module/schemes/samsung/GbbmFormat.h"

#include "module/ecc/HammingCodes.h"

namespace gbbm {
namespace {

constexpr size_t HEADER_VERSION = 8;
constexpr size_t HEADER_NAMED_BLOCK = 10;
constexpr size_t HEADER_ZEROS = 12;
constexpr size_t HEADER_ZERO_BYTES = 8;

constexpr uint16_t MAP_MAGIC = 0xFCFE;
constexpr size_t MAP_VERSION = 2;
constexpr size_t MAP_FIRST_ENTRY = 4;
constexpr size_t MAP_ENTRY_BYTES = 4;
constexpr size_t MAP_ENTRY_REPLACEMENT = 2;

constexpr size_t CHUNK_MARK = 5;

// In a small page's spare area, counted from the mark.
constexpr size_t SMALL_SPARE_CODE = 3;
constexpr size_t SMALL_SPARE_ZEROS = 6;
constexpr size_t PAGE_NUMBER_BYTES = 3;

} // namespace

void PutHeader(Bytes page, std::string_view signature, uint32_t named_block)
{
    PutText(page, 0, signature);
    PutLe16(page, HEADER_VERSION, 1);
    PutLe16(page, HEADER_NAMED_BLOCK, named_block);
    FillBytes(Slice(page, HEADER_ZEROS, HEADER_ZERO_BYTES), 0);
}

MapWriter::MapWriter(Bytes sectors, uint16_t version) : m_sectors(sectors)
{
    for (size_t at = 0; at < sectors.size(); at += SECTOR_BYTES) {
        PutLe16(sectors, at, MAP_MAGIC);
        PutLe16(sectors, at + MAP_VERSION, version);
    }
}

void MapWriter::Add(uint32_t bad_block, uint32_t rba_index)
{
    const Bytes sector = Sector(m_sectors, m_entries / MAP_SECTOR_ENTRIES);
    const size_t at = MAP_FIRST_ENTRY + m_entries++ % MAP_SECTOR_ENTRIES * MAP_ENTRY_BYTES;
    PutLe16(sector, at, bad_block);
    PutLe16(sector, at + MAP_ENTRY_REPLACEMENT, rba_index);
}

void MarkChunk(Bytes chunk)
{
    PutU8(chunk, CHUNK_MARK, SECTOR_MARK);
}

void PutSmallPageSpare(Bytes spare, const uint8_t* sector, std::optional<uint32_t> page_number)
{
    if (page_number) {
        PutBytes(spare, 0, ecc::LowByteFirst<PAGE_NUMBER_BYTES>(*page_number));
        spare = spare.subspan(PAGE_NUMBER_BYTES);
    }
    PutU8(spare, 0, SECTOR_MARK);
    PutBytes(spare, SMALL_SPARE_CODE, ecc::EccGen3(sector, false));
    PutLe16(spare, SMALL_SPARE_ZEROS, 0);
}

Bytes Chunk(Bytes large_page, uint32_t number)
{
    return Slice(large_page, LARGE_MAIN_BYTES + number * SECTOR_SPARE_BYTES, SECTOR_SPARE_BYTES);
}

} // namespace gbbm
