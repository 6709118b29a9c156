// The BCH codes of the targets' NAND controllers and boot ROMs; t is the number of bit errors that
// a code corrects. None is complemented, so an erased sector is no codeword. Unless a comment says
// otherwise the parity continues the data in the same bit order, and unused bits are 0.
#pragma once

#include "module/ecc/Bits.h"

namespace ecc {

// Monahans boot ROM: GF(2^15), t = 16, LSB first, over a 2048-byte main area and 32 spare bytes.
// The parity bytes come last first.
constexpr size_t BOOT_ROM_ECC_UNIT_BYTES = 2080;
Code<30> CalBootRomEcc(const uint8_t* unit);

// GF(2^13), t = 4, 8 or 12, MSB first, in a codeword of 512 + ecc_len bytes. Writes 7, 13 or 20
// bytes and answers 0; where the parity is not whole bytes, four zero bits stand before it and
// count as message. Answers -1, having written nothing, for another t or when the data do not fill
// the codeword.
int bch_ecc(const uint8_t* data, int data_len, uint8_t* ecc, int ecc_len, int t);

// The t = 8 code of bch_ecc over a sector, LSB first.
Code<13> ReflectedBch8(const uint8_t* sector);

// The t = 8 code of bch_ecc over a sector with its byte pairs exchanged and 3 spare bytes in
// reverse, all LSB first. The parity is stored as a little-endian number.
Code<13> Ecc_13B_BCH(const uint8_t* sector, const uint8_t* spare);

// MediaTek: the t = 4 code of bch_ecc, LSB first, in place in a 528-byte sector. It covers bytes 0
// to 519; the high half of byte 526 and byte 527 stay as they are.
void make_ecc_512_4bit_v31(uint8_t* sector);

// PocketMory: the t = 4 code of bch_ecc with an overall parity bit, MSB first, over a sector.
Code<7> enc_reg(const uint8_t* sector);
// The same, over a sector that holds `head` (at most a sector) and is erased after it.
Code<7> enc_reg(std::span<const uint8_t> head);

// GF(2^13) on the polynomial 0x2E91, t = 4, MSB first, over a sector.
Code<8> BCH_4bits_m13(const uint8_t* sector);

// Icera: GF(2^13) on the polynomial 0x25AF, t = 4, LSB first.
Code<8> CalculateParity(const uint8_t* data, size_t size);

// SG table, version 2: GF(2^14), t = 18, LSB first, over 1024 bytes.
Code<32> Ecc_bch_1kIn_Out32Byte(const uint8_t* data);

// Spreads the 2048 bytes at the start of a 2112-byte page: each kilobyte, then its code.
void GenEccReConstruct(uint8_t* page);

// Broadcom: GF(2^14), t = 4, MSB first, over a sector and the 9 free bytes of its spare, which
// count as 0xFF.
Code<7> CalculateECC(const uint8_t* sector);

// Puts CalculateECC of each sector into the last 7 of its 16 spare bytes.
void CalculateSpareData(const uint8_t* main, size_t main_bytes, uint8_t* spare);

} // namespace ecc
