// The CRCs, a byte at a time.
#include "module/ecc/Crc.h"

#include "module/ecc/Bits.h"

namespace ecc {
namespace {

using CrcTable = std::array<uint32_t, 256>;

// Entry i is what eight shifts leave of a register whose leaving byte is i.
consteval CrcTable TableOf(uint32_t polynomial, BitOrder order)
{
    const bool reflected = order == BitOrder::LSB_FIRST;
    CrcTable table{};
    for (uint32_t i = 0; i < table.size(); ++i) {
        // The byte starts at the end where bits leave. MSB first, i = 1 reaches bit 31 after seven
        // shifts and the eighth leaves the bare polynomial; reflected, i = 128 does the same.
        uint32_t crc = reflected ? i : i << 24;
        for (unsigned shift = 0; shift < 8; ++shift) {
            const bool leaving = reflected ? crc & 1 : crc >> 31;
            crc = (reflected ? crc >> 1 : crc << 1) ^ (leaving ? polynomial : 0);
        }
        table[i] = crc;
    }
    return table;
}

constexpr CrcTable CRC32_MSB_FIRST = TableOf(0x04C11DB7, BitOrder::MSB_FIRST);
constexpr CrcTable CRC32_REFLECTED = TableOf(0xEDB88320, BitOrder::LSB_FIRST);
constexpr CrcTable CRC16_REFLECTED = TableOf(0x8408, BitOrder::LSB_FIRST);

constexpr size_t WORD_BYTES = 4;

uint32_t ShiftRight(const CrcTable& table, uint32_t crc, const uint8_t* data, size_t size)
{
    // With no bytes the start value comes back unchanged, so a message may be processed in pieces
    // by passing each result on as the next start.
    for (size_t i = 0; i < size; ++i)
        crc = crc >> 8 ^ table[(crc ^ data[i]) & 0xFF];
    return crc;
}

} // namespace

uint32_t crc32(uint32_t start, const uint8_t* data, size_t size)
{
    return ShiftRight(CRC32_REFLECTED, start, data, size);
}

uint16_t Crc16Mcrf4xx(const uint8_t* data, size_t size)
{
    // Start value and table entries fit 16 bits and the register only shifts right, so the
    // narrowing loses nothing.
    return ShiftRight(CRC16_REFLECTED, 0xFFFF, data, size);
}

uint32_t calc_crc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0;
    // Bytes enter at the bottom and the table is looked up by the byte that leaves at the top. The
    // first four merely fill the register, so the message 12 34 56 78 alone gives 0x12345678.
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = i < WORD_BYTES ? ~data[i] : data[i];
        crc = (crc << 8 | byte) ^ CRC32_MSB_FIRST[crc >> 24];
    }
    return ~crc;
}

uint32_t crc32word(const uint8_t* data, size_t size)
{
    // Also keeps the subtraction below from wrapping around at size 0.
    if (size == 0 || size % WORD_BYTES != 0)
        return 0xFFFFFFFF;

    // The last word is added to the register but not shifted through it.
    const size_t shifted = size - WORD_BYTES;
    uint32_t crc = ShiftRight(CRC32_MSB_FIRST, CRC32_START, data, shifted);
    // A message of one word skips the table altogether: 78 56 34 12 gives 0x12345678.
    for (size_t i = 0; i < WORD_BYTES; ++i)
        crc ^= uint32_t{data[shifted + i]} << 8 * i;
    return ~crc;
}

} // namespace ecc
