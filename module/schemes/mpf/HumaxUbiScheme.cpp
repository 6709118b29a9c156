#include "module/schemes/mpf/HumaxUbiScheme.h"

#include "module/ecc/Crc.h"
#include "platform/console.h"

namespace {

constexpr uint32_t FIELD_VERSION = 4;
constexpr uint32_t FIELD_VID_OFFSET = 16;
constexpr uint32_t FIELD_DATA_OFFSET = 20;
constexpr uint32_t FIELD_SEQUENCE = 24;
constexpr uint32_t FIELD_CRC = 60;

constexpr uint32_t UBI_VERSION = 1;
constexpr uint32_t VID_HEADER_OFFSET = 2048;
constexpr uint32_t DATA_OFFSET = 4096;

} // namespace

uint64_t HumaxUbiScheme::SequenceOffset(const UbiRecord& record) const
{
    return ImageOffset(record.DataStart()) + FIELD_SEQUENCE;
}

void HumaxUbiScheme::PutEraseCounterHeader(Bytes page, uint32_t sequence)
{
    FillBytes(Slice(page, 0, HEADER_BYTES), 0);
    PutText(page, 0, "UBI#");
    PutU8(page, FIELD_VERSION, UBI_VERSION);
    PutBe32(page, FIELD_VID_OFFSET, VID_HEADER_OFFSET);
    PutBe32(page, FIELD_DATA_OFFSET, DATA_OFFSET);
    PutBe32(page, FIELD_SEQUENCE, sequence);
    PutBe32(page, FIELD_CRC, ecc::crc32(ecc::CRC32_START, page.data(), FIELD_CRC));
}

void HumaxUbiScheme::LoadTemplate(const UbiRecord& record)
{
    if (!record.IsUbi()) {
        dbgprintf("UBIFSNONE[%d]\n", record.number);
        return;
    }
    uint8_t sequence[sizeof(uint32_t)] = {};
    ReadImage(SequenceOffset(record), sequence);
    PrintSequenceOffset(record);
    dbgprintf("UBI[%d]'s img_seq = %02X%02X%02X%02X\n", record.number, sequence[0], sequence[1],
              sequence[2], sequence[3]);

    BuildTemplate(TemplatePage(record), sequence);
    SwapIfWideBus(TemplatePage(record));
}
