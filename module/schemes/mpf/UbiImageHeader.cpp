#include "module/schemes/mpf/UbiImageHeader.h"

#include "platform/console.h"

namespace {

constexpr uint32_t COUNT_OFFSET = 4;
constexpr uint32_t RECORDS_OFFSET = 512;
constexpr uint32_t FLAGS_OFFSET = 752;

constexpr uint32_t RECORD_BYTES = 16;
constexpr uint32_t FIELD_LSTART = 0;
constexpr uint32_t FIELD_LSIZE = 4;
constexpr uint32_t FIELD_PSTART = 8;
constexpr uint32_t FIELD_PSIZE = 12;

bool AreApart(uint32_t start, uint32_t size, uint32_t other_start, uint32_t other_size)
{
    return start + size <= other_start || other_start + other_size <= start;
}

} // namespace

UbiImageHeader::UbiImageHeader(const BadBlockMgr& scheme, uint32_t image_blocks, bool numbers_flags)
    : m_records(scheme.Allocate<UbiRecord>(MAX_RECORDS)),
      m_num_partitions(scheme.ReadImageLe32(COUNT_OFFSET))
{
    dbgprintf("m_num_partitions = %d\n", m_num_partitions);
    scheme.Require(m_num_partitions <= MAX_RECORDS, "Image Error: More than 15 partitions.");
    ReadRecords(scheme);
    Print(numbers_flags);
    scheme.Require(m_num_partitions != 0, "Image Error: Number of Partitions set to 0.");
    CheckRanges(scheme, image_blocks);
    CheckOverlaps(scheme);
}

// An image for a 16-bit bus has the records' byte pairs exchanged, but not the count's or the
// flags'.
void UbiImageHeader::ReadRecords(const BadBlockMgr& scheme) const
{
    uint8_t flags[MAX_RECORDS] = {};
    scheme.ReadImage(FLAGS_OFFSET, flags);
    for (uint32_t number = 0; number < MAX_RECORDS; ++number) {
        uint8_t fields[RECORD_BYTES] = {};
        scheme.ReadImage(RECORDS_OFFSET + number * RECORD_BYTES, fields);
        scheme.SwapIfWideBus(fields);
        m_records[number] = {.LStart = GetLe32(fields, FIELD_LSTART),
                             .LSize = GetLe32(fields, FIELD_LSIZE),
                             .PStart = GetLe32(fields, FIELD_PSTART),
                             .PSize = GetLe32(fields, FIELD_PSIZE),
                             .IsUBIFS = flags[number],
                             .number = number};
    }
}

void UbiImageHeader::Print(bool numbers_flags) const
{
    dbgprintf("IsUBIFS = ");
    for (const UbiRecord& record : *this) {
        if (numbers_flags)
            dbgprintf("Part[%d] : 0x%X ", record.number, record.IsUBIFS);
        else
            dbgprintf("0x%X ", record.IsUBIFS);
    }
    dbgprintf("\n");
    for (const UbiRecord& record : *this) {
        dbgprintf("ubi: %d, LStart = %d, LSize = %d, PStart = %d, PSize = %d\n", record.number,
                  record.LStart, record.LSize, record.PStart, record.PSize);
    }
}

// After this no sum of the fields overflows.
void UbiImageHeader::CheckRanges(const BadBlockMgr& scheme, uint32_t image_blocks) const
{
    for (const UbiRecord& record : *this) {
        if (!record.IsUsed())
            continue;
        scheme.Require(record.LSize <= record.PSize,
                       "Image Error: Partition is smaller than its data.");
        scheme.Require(uint64_t{record.PStart} + record.PSize <= scheme.DeviceBlocks(),
                       "Image Error: Partition exceeds device size.");
        scheme.Require(uint64_t{record.LStart} + record.LSize < image_blocks,
                       "Image Error: Partition data exceeds image size.");
    }
}

void UbiImageHeader::CheckOverlaps(const BadBlockMgr& scheme) const
{
    for (const UbiRecord& record : *this) {
        if (!record.IsUsed())
            continue;
        for (const UbiRecord& other : m_records.span().first(record.number)) {
            scheme.Require(!other.IsUsed() ||
                               (AreApart(record.LStart, record.LSize, other.LStart, other.LSize) &&
                                AreApart(record.PStart, record.PSize, other.PStart, other.PSize)),
                           "Image Error: Partitions overlap.");
        }
    }
}

// Not the sum of the sizes: data behind a gap would be taken for format blocks.
uint32_t UbiImageHeader::FilledBlocks() const
{
    uint32_t blocks = 1;
    for (const UbiRecord& record : *this) {
        if (record.IsUsed())
            blocks = std::max(blocks, record.DataEnd());
    }
    return blocks;
}
