// The generators of the BCH codes, and what each controller feeds its encoder.
#include "module/ecc/BchCodes.h"

#include "module/ecc/BCH.h"

#include <cstring>

namespace ecc {
namespace {

using enum BitOrder;

// Turns NAND data into BCH parities, pairing generators built at compile time with the byte and
// bit order of each layout. Data that go in as they lie pass through BchParity; functions that
// reorder, pad or extend the message drive a BchEncoder themselves and take the parity after the
// last piece. A generator has field degree times t parity bits, which sets the size of the code:
// GF(2^13) with t = 4 gives 52 bits, so 7 bytes with 4 bits unused. The functions share only these
// constants and keep nothing between calls.
constexpr GaloisField GF13(0x201B);
constexpr BCH GF13_T4(GF13, 4);
constexpr BCH GF13_T8(GF13, 8);
constexpr BCH GF13_T12(GF13, 12);
// The factor x + 1 makes 53 parity bits out of 52, which still fit into 7 bytes.
constexpr BCH POCKETMORY = GF13_T4.WithOverallParity();
constexpr BCH VERSIONED_TABLE(GaloisField(0x2E91), 4);
constexpr BCH ICERA(GaloisField(0x25AF), 4);
constexpr BCH BROADCOM(GaloisField(0x5803), 4);
constexpr BCH SG_TABLE(GaloisField(0x402B), 18);
constexpr BCH BOOT_ROM(GaloisField(0x8003), 16);

constexpr size_t SG_DATA_BYTES = 1024;
constexpr size_t BROADCOM_FREE_BYTES = 9;

const BCH* Gf13CodeOfStrength(int t)
{
    return t == 4 ? &GF13_T4 : t == 8 ? &GF13_T8 : t == 12 ? &GF13_T12 : nullptr;
}

template <size_t N>
void Store(uint8_t* place, const Code<N>& code)
{
    std::memcpy(place, code.data(), N);
}

} // namespace

Code<30> CalBootRomEcc(const uint8_t* unit)
{
    return Reversed(BchParity<30>(BOOT_ROM, unit, BOOT_ROM_ECC_UNIT_BYTES, LSB_FIRST));
}

int bch_ecc(const uint8_t* data, int data_len, uint8_t* ecc, int ecc_len, int t)
{
    const BCH* code = Gf13CodeOfStrength(t);
    if (!code || data_len < 0)
        return -1;
    const int parity_bytes = (code->ParityBits() + 7) / 8;
    // ecc_len also counts the data beyond 512 bytes: with t = 4, 521 data bytes need ecc_len 16,
    // of which 7 are parity.
    if (data_len - int{SECTOR_BYTES} + parity_bytes != ecc_len)
        return -1;

    const unsigned padding = 8 * parity_bytes - code->ParityBits();
    BchEncoder encoder(*code);
    encoder.AddBytes(data, data_len, MSB_FIRST);
    // With t = 4 the padding is 56 - 52 = 4 bits. They must pass through the encoder after the
    // data, because ParityGet leaves the same four zeros in front of the parity.
    for (unsigned bit = 0; bit < padding; ++bit)
        encoder.AddBit(false);
    encoder.ParityGet(ecc, parity_bytes, MSB_FIRST, padding);
    return 0;
}

Code<13> ReflectedBch8(const uint8_t* sector)
{
    return BchParity<13>(GF13_T8, sector, SECTOR_BYTES, LSB_FIRST);
}

Code<13> Ecc_13B_BCH(const uint8_t* sector, const uint8_t* spare)
{
    BchEncoder encoder(GF13_T8);
    // The index i ^ 1 reads bytes 1, 0, 3, 2 and so on.
    for (size_t i = 0; i < SECTOR_BYTES; ++i)
        encoder.AddByte(sector[i ^ 1], LSB_FIRST);
    for (uint8_t byte : {spare[2], spare[1], spare[0]})
        encoder.AddByte(byte, LSB_FIRST);
    // MSB first, x^103 lands in bit 7 of byte 0; the reversal moves it to byte 12, so that x^i
    // ends up in bit i % 8 of byte i / 8.
    return Reversed(encoder.Parity<13>(MSB_FIRST));
}

void make_ecc_512_4bit_v31(uint8_t* sector)
{
    constexpr size_t COVERED_BYTES = SECTOR_BYTES + 8;
    constexpr uint8_t KEPT_BITS = 0xF0;
    Code<7> parity = BchParity<7>(GF13_T4, sector, COVERED_BYTES, LSB_FIRST);
    // The 52 bits leave the high half of the seventh parity byte 0, so the old high half of byte
    // 526 can be merged in before all seven bytes are stored.
    parity.back() |= sector[COVERED_BYTES + parity.size() - 1] & KEPT_BITS;
    Store(sector + COVERED_BYTES, parity);
}

Code<7> enc_reg(const uint8_t* sector)
{
    return BchParity<7>(POCKETMORY, sector, SECTOR_BYTES, MSB_FIRST);
}

Code<7> enc_reg(std::span<const uint8_t> head)
{
    BchEncoder encoder(POCKETMORY);
    encoder.AddBytes(head.data(), head.size(), MSB_FIRST);
    // The erased tail has to be encoded too, or the parity would differ from that of the full
    // sector.
    for (size_t at = head.size(); at < SECTOR_BYTES; ++at)
        encoder.AddByte(ERASED, MSB_FIRST);
    return encoder.Parity<7>(MSB_FIRST);
}

Code<8> BCH_4bits_m13(const uint8_t* sector)
{
    return BchParity<8>(VERSIONED_TABLE, sector, SECTOR_BYTES, MSB_FIRST);
}

Code<8> CalculateParity(const uint8_t* data, size_t size)
{
    return BchParity<8>(ICERA, data, size, LSB_FIRST);
}

Code<32> Ecc_bch_1kIn_Out32Byte(const uint8_t* data)
{
    return BchParity<32>(SG_TABLE, data, SG_DATA_BYTES, LSB_FIRST);
}

void GenEccReConstruct(uint8_t* page)
{
    uint8_t* const second = page + SG_DATA_BYTES + sizeof(Code<32>);
    // The second kilobyte moves from 1024 to 1056 before any code is stored, as the first code
    // takes bytes 1024 to 1055. Source and destination overlap, hence memmove.
    std::memmove(second, page + SG_DATA_BYTES, SG_DATA_BYTES);
    for (uint8_t* data : {page, second})
        Store(data + SG_DATA_BYTES, Ecc_bch_1kIn_Out32Byte(data));
}

Code<7> CalculateECC(const uint8_t* sector)
{
    BchEncoder encoder(BROADCOM);
    encoder.AddBytes(sector, SECTOR_BYTES, MSB_FIRST);
    for (size_t i = 0; i < BROADCOM_FREE_BYTES; ++i)
        encoder.AddByte(0xFF, MSB_FIRST);
    return encoder.Parity<7>(MSB_FIRST);
}

void CalculateSpareData(const uint8_t* main, size_t main_bytes, uint8_t* spare)
{
    // Sector 0 gets spare bytes 9 to 15, sector 1 bytes 25 to 31. A partial last sector would
    // still be read as 512 bytes, so main_bytes should be a multiple of that.
    for (size_t sector = 0; sector * SECTOR_BYTES < main_bytes; ++sector) {
        Store(spare + sector * SECTOR_SPARE_BYTES + BROADCOM_FREE_BYTES,
              CalculateECC(main + sector * SECTOR_BYTES));
    }
}

} // namespace ecc
