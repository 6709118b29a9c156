// The arrangements of the Hamming parities.
#include "module/ecc/HammingCodes.h"

#include "module/ecc/HammingParity.h"

#include <bit>

namespace ecc {
namespace {

// Arranges the parities that HammingParity computes into the bit and byte layouts of the different
// codes. A typical function builds a HammingParity over its data, joins Lines with Columns or Odd
// with Even into one number, often through a shared helper, and cuts that into stored bytes with
// LowByteFirst. Sizes follow from the bit addresses: a 512-byte sector has 4096 bits, so 12
// address bits with two parities each, 24 parities or 3 bytes. Nothing is kept between calls.
constexpr unsigned SECTOR_ADDRESS_BITS = 12;
constexpr unsigned HALF_SECTOR_ADDRESS_BITS = 11;
constexpr unsigned COLUMN_PARITIES = HammingParity::COLUMN_PARITIES;
constexpr unsigned SECTOR_LINE_PARITIES = 2 * SECTOR_ADDRESS_BITS - COLUMN_PARITIES;

uint32_t ColumnsAboveLines(const HammingParity& sector)
{
    return sector.Columns() << SECTOR_LINE_PARITIES | sector.Lines();
}

uint32_t LinesAboveColumns(const HammingParity& parity)
{
    return parity.Lines() << COLUMN_PARITIES | parity.Columns();
}

// Takes the complement of LinesAboveColumns.
Code<3> SmartMediaLayout(uint32_t parities)
{
    // The 22 parities of a half sector sit above two filler bits that are set, and the highest
    // byte is stored first. Of a longer number only the low 22 bits survive the cut to 3 bytes.
    return Reversed(LowByteFirst<3>(parities << 2 | 0b11));
}

Code<3> SmartMediaCode(const HammingParity& parity)
{
    return SmartMediaLayout(~LinesAboveColumns(parity));
}

// Codes that are computed on wide words have the lowest lines on top, and all bits complemented.
uint32_t LowLinesOnTop(const HammingParity& parity, unsigned low_lines,
                       unsigned all_lines = SECTOR_LINE_PARITIES)
{
    // From the top down the code holds the low lines, the columns and the other lines. For a
    // sector with low_lines = 2 these are bits 23 to 22, 21 to 16 and 15 to 0.
    const uint32_t top =
        (parity.Lines() & LowBits(low_lines)) << COLUMN_PARITIES | parity.Columns();
    const uint32_t code = top << (all_lines - low_lines) | parity.Lines() >> low_lines;
    // The mask clears the ones that the complement sets above the code.
    return ~code & LowBits(all_lines + COLUMN_PARITIES);
}

uint32_t ParityOf(uint32_t bits)
{
    return std::popcount(bits) & 1;
}

// Every second bit of a 16-bit word, from bit 0.
uint8_t EvenBits(uint32_t word)
{
    // Bit 2 * n of the word becomes bit n: 0b0101 gives 0b11.
    uint8_t bits = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
        bits |= (word >> 2 * bit & 1) << bit;
    return bits;
}

uint32_t MonahansStreamCode(const uint8_t* sector, unsigned word_size, unsigned first_line)
{
    // The pair is read as a 16-bit number, low byte first for word_size 1 and high byte first
    // otherwise. first_line then picks its even (0) or odd (1) bits, so 512 bytes shrink to a
    // stream of 256.
    const size_t low_half = word_size == 1 ? 0 : 1;
    uint8_t stream[HALF_SECTOR_BYTES];
    for (size_t word = 0; word < HALF_SECTOR_BYTES; ++word) {
        const uint8_t* pair = sector + 2 * word;
        stream[word] = EvenBits((pair[1 - low_half] << 8 | pair[low_half]) >> first_line);
    }
    const HammingParity parity(stream, sizeof stream);
    // Two groups of 11 parities make 22 bits.
    return parity.Odd() << HALF_SECTOR_ADDRESS_BITS | parity.Even();
}

} // namespace

Code<3> EccGen3(const uint8_t* sector, bool complement)
{
    // Complementing also sets bits 24 to 31, which the cut to 3 bytes drops.
    const uint32_t code = ColumnsAboveLines(HammingParity(sector, SECTOR_BYTES));
    return LowByteFirst<3>(complement ? ~code : code);
}

Code<3> make_ecc_512(const uint8_t* sector)
{
    const HammingParity parity(sector, SECTOR_BYTES);
    return LowByteFirst<3>(ColumnsAboveLines(parity.WithGroupsReversed(4)));
}

Code<3> SmartMediaEcc21(const uint8_t* data)
{
    return SmartMediaCode(HammingParity(data, HALF_SECTOR_BYTES));
}

uint32_t make_ecc_512byte(const uint8_t* sector)
{
    return LowLinesOnTop(HammingParity(sector, SECTOR_BYTES), 2);
}

uint32_t make_ecc_3byte(const uint8_t* data)
{
    // Three bytes need two address bits and hence four line parities, not the sector's number.
    return LowLinesOnTop(HammingParity(data, 3), 2, 4);
}

Code<4> GetECCVal(const uint8_t* sector)
{
    const HammingParity parity(sector, SECTOR_BYTES);
    // Even fills bytes 0 and 1, Odd bytes 2 and 3, each low byte first. OddEvenWords stores them
    // the other way round.
    return LowByteFirst<4>(parity.Odd() << 16 | parity.Even());
}

Code<3> make_ecc_256_ECC2(const uint8_t* data)
{
    constexpr uint32_t PARITIES = LowBits(HALF_SECTOR_ADDRESS_BITS);
    const HammingParity parity(data, HALF_SECTOR_BYTES);
    // Each group is masked to 11 bits after the complement, so bits 11 and 23 stay 0. With all
    // parities 0 the number is 0x7FF7FF, stored as 7F F7 FF.
    return Reversed(
        LowByteFirst<3>((~parity.Even() & PARITIES) << 12 | (~parity.Odd() & PARITIES)));
}

Code<2> make_ecc_8_ECC2(const uint8_t* data)
{
    constexpr uint32_t PARITIES = LowBits(7);
    // The 8 bytes are numbered as part of 16, that is 128 bits with 7 address bits, which is why
    // the mask has 7 bits.
    const HammingParity parity(data, 8, SECTOR_SPARE_BYTES);
    return LowByteFirst<2>((~parity.Odd() & PARITIES) << 8 | (~parity.Even() & PARITIES));
}

Code<6> ECC_Monahans_6BYTE(const uint8_t* sector, unsigned word_size)
{
    // The stream of even data bits takes the even bits of the result, the other the odd ones.
    // Twice 22 bits make 44, so the high half of the last byte is 0.
    return LowByteFirst<6>(InterleaveBits(MonahansStreamCode(sector, word_size, 0),
                                          MonahansStreamCode(sector, word_size, 1)));
}

Code<6> ECC_Monahans_2_3BByte(const uint8_t* sector)
{
    const auto half = [](const uint8_t* data) {
        return SmartMediaCode(HammingParity(data, HALF_SECTOR_BYTES).WithGroupsReversed(2));
    };
    const Code<3> first = half(sector);
    const Code<3> second = half(sector + HALF_SECTOR_BYTES);
    return {first[0], first[1], first[2], second[0], second[1], second[2]};
}

uint32_t DclEccGenerate(const uint8_t* data, size_t count)
{
    // 8192 bytes have 16 address bits, whose 32 parities fill the result exactly. The fixed size
    // keeps every parity in its place whatever the count.
    constexpr size_t ADDRESSABLE_BYTES = 1 << 13;
    return ~LinesAboveColumns(HammingParity(data, count, ADDRESSABLE_BYTES));
}

Code<3> DclSectorEcc(const uint8_t* sector)
{
    // Bits 22 to 31 of the number do not reach the stored code.
    return SmartMediaLayout(DclEccGenerate(sector, SECTOR_BYTES));
}

uint32_t NANDCalcSwEcc(const uint8_t* sector)
{
    // The span argument selects the other overload, so a full sector and a partly erased one share
    // one calculation.
    return NANDCalcSwEcc(std::span(sector, SECTOR_BYTES));
}

// An erased byte adds nothing to any of the parities: it has eight set bits, and the numbers of its
// bits cancel out.
uint32_t NANDCalcSwEcc(std::span<const uint8_t> head)
{
    // The addressable size stays a whole sector however short the head is, so the result matches
    // that of a sector erased after the head.
    const HammingParity parity(head.data(), head.size(), SECTOR_BYTES);
    return parity.Even() << SECTOR_ADDRESS_BITS | parity.Odd();
}

Code<3> Compute512_Xil(const uint8_t* sector)
{
    const HammingParity parity(sector, SECTOR_BYTES);
    const uint32_t code = parity.Odd() << SECTOR_ADDRESS_BITS | parity.Even();
    // The complement depends on the data: it is taken when the number of set bits is even. An
    // erased sector has parities of 0 and an even weight, so its code is FF FF FF.
    return LowByteFirst<3>(parity.Total() ? code : ~code);
}

Code<4> OddEvenWords(const uint8_t* data, size_t size)
{
    const HammingParity parity(data, size);
    return LowByteFirst<4>(parity.Even() << 16 | parity.Odd());
}

Code<3> ECC_GenM(const uint8_t* sector)
{
    const HammingParity parity(sector, SECTOR_BYTES);
    return LowByteFirst<3>(LowLinesOnTop(parity.WithGroupsReversed(2), 2));
}

Code<3> MakeECC(const uint8_t* sector, unsigned word_size)
{
    const HammingParity parity(sector, SECTOR_BYTES);
    // Two line parities belong to each byte address bit, so 4 low lines tell positions within 4
    // bytes and 6 within 8.
    return LowByteFirst<3>(LowLinesOnTop(parity, word_size == 1 ? 4 : 6));
}

uint32_t tools_calculate_ecc(const uint8_t* data, size_t size)
{
    const HammingParity parity(data, size);
    // The lines have 16 bits of room, enough for the 8 byte address bits of 256 bytes; those of a
    // longer block would run into the columns.
    return parity.Columns() << 16 | parity.Lines();
}

uint16_t NAND_m_Ecc1Calculate(const uint8_t* data)
{
    const HammingParity parity(data, HALF_SECTOR_BYTES);
    // Bit 15 makes the number of set bits in data and code together even. If only bit 0 of the
    // data is set, Odd is 0 and the code is 0xB000: three set bits, and one in the data.
    const uint32_t even_weight = parity.Total() ^ ParityOf(parity.Odd() >> 2);
    return even_weight << 15 | (parity.Even() & 0b11) << 12 | parity.Odd();
}

uint16_t GarminEcc(const uint8_t* data, const uint8_t* spare)
{
    constexpr uint32_t DATA_INDEX = 0xC00;
    constexpr uint32_t SPARE_INDEX = 0x600;
    const auto share = [](const HammingParity& parity, uint32_t first_index) {
        // Shifts the bit addresses as if the block began at byte first_index. Odd is the exclusive
        // or of the set bits' addresses, so the base counts only when their number is odd; bit 0
        // of the share records that.
        const uint32_t base = first_index << HammingParity::COLUMN_ADDRESS_BITS;
        return parity.Odd() << 1 ^ (parity.Total() ? base << 1 | 1 : 0);
    };
    const uint32_t code = share(HammingParity(data, HALF_SECTOR_BYTES), DATA_INDEX) ^
                          share(HammingParity(spare, GARMIN_SPARE_BYTES), SPARE_INDEX);
    // Bit 0 also takes in the parity of the address bits above it. With only the first data bit
    // set and no spare bits, the code is 0xC001 and the result 0x3FFE.
    return ~(code ^ ParityOf(code >> 1));
}

uint32_t mphalnand_ECCCalculate(const uint8_t* data, size_t size)
{
    constexpr uint8_t COLUMN_MASKS[] = {0x2D, 0x57, 0x9A, 0xE3}; // for code bits 3 to 0
    // Up to three trailing bytes are ignored, and fewer than 4 bytes give 0.
    size -= size % 4;
    uint8_t columns = 0;
    for (size_t i = 0; i < size; ++i)
        columns ^= data[i];

    // Only the byte address is kept from Odd; four mask parities of the combined bytes replace its
    // column part. A single set bit in byte 5 leaves 5 above those four bits.
    uint32_t code = HammingParity(data, size).Odd() >> HammingParity::COLUMN_ADDRESS_BITS;
    for (uint8_t mask : COLUMN_MASKS)
        code = code << 1 | ParityOf(columns & mask);
    return code;
}

} // namespace ecc
