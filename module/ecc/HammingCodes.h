// The Hamming codes of the targets' NAND controllers and flash drivers: each is an arrangement of
// the bits of HammingParity. Layouts are given most significant bit first; ~ marks a complement.
// A sector is 512 bytes.
#pragma once

#include "module/ecc/Bits.h"

namespace ecc {

// LP7..LP0 | LP15..LP8 | CP5..CP0 LP17 LP16, all complemented on request.
Code<3> EccGen3(const uint8_t* sector, bool complement);

// The plain EccGen3 of a sector that is read in 32-bit words from their other end:
// LP7..LP4 LP2 LP3 LP0 LP1 | LP15..LP8 | CP5..CP0 LP17 LP16.
Code<3> make_ecc_512(const uint8_t* sector);

// SmartMedia, over 256 bytes: ~LP15..LP8 | ~LP7..LP0 | ~CP5..CP0 1 1.
Code<3> SmartMediaEcc21(const uint8_t* data);

// First-generation i.MX controller, which stores both values low byte first.
uint32_t make_ecc_512byte(const uint8_t* sector); // 24 bits: ~(LP1 LP0 CP5..CP0 LP17..LP2)
uint32_t make_ecc_3byte(const uint8_t* data);     // 10 bits: ~(LP1 LP0 CP5..CP0 LP3 LP2)

// MediaTek version 1: the 12 even and the 12 odd parities, each as a little-endian 16-bit word.
Code<4> GetECCVal(const uint8_t* sector);

// MediaTek version 2, over 256 bytes: 0 ~even(11) 0 ~odd(11), high byte first.
Code<3> make_ecc_256_ECC2(const uint8_t* data);

// MediaTek version 2, over the 8 user bytes of a sector's spare: 0 ~even(7) | 0 ~odd(7).
Code<2> make_ecc_8_ECC2(const uint8_t* data);

// The Monahans controller codes the even and the odd data lines of a 16-bit word apart and
// interleaves the two 22-bit codes. `word_size` is the bytes per bus word: on an 8-bit bus the
// first byte of a pair is the low half of the word.
Code<6> ECC_Monahans_6BYTE(const uint8_t* sector, unsigned word_size);

// SmartMediaEcc21 of each half of a sector whose byte pairs are exchanged.
Code<6> ECC_Monahans_2_3BByte(const uint8_t* sector);

// FlashFX 3.0 and 4.1: ~(LP25..LP0 CP5..CP0), however few the bytes.
uint32_t DclEccGenerate(const uint8_t* data, size_t count);

// What FlashFX 4.1 keeps of a sector's DclEccGenerate. It is the SmartMedia layout, which has no
// room for LP17 and LP16.
Code<3> DclSectorEcc(const uint8_t* sector);

// FlashFX 3.3 and Tera, over a sector: even(12) odd(12).
uint32_t NANDCalcSwEcc(const uint8_t* sector);
// The same, over a sector that holds `head` (at most a sector) and is erased after it.
uint32_t NANDCalcSwEcc(std::span<const uint8_t> head);

// Xilinx: odd(12) even(12), low byte first; complemented only if the sector's parity is even.
Code<3> Compute512_Xil(const uint8_t* sector);

// WSP (256 bytes) and Lexmark (512): the odd, then the even parities, each as a little-endian
// 16-bit word.
Code<4> OddEvenWords(const uint8_t* data, size_t size);

// Samsung XSR on a 16-bit bus: ~LP9..LP2 | ~LP17..LP10 | ~(LP0 LP1 CP5..CP0).
Code<3> ECC_GenM(const uint8_t* sector);

// HiFFS, low byte first: ~(LP3..LP0 CP5..CP0 LP17..LP4) with a `word_size` of 1,
// ~(LP5..LP0 CP5..CP0 LP17..LP6) with 2.
Code<3> MakeECC(const uint8_t* sector, unsigned word_size);

// Voicemate2, over at most 256 bytes: CP5..CP0 in bits 21 to 16, LPn in bit n.
uint32_t tools_calculate_ecc(const uint8_t* data, size_t size);

// SG table, over 256 bytes: P 0 CP2 CP0 0 odd(11), where P covers the bits with an even number of
// ones in address bits 10 to 2.
uint16_t NAND_m_Ecc1Calculate(const uint8_t* data);

// Garmin, over 256 bytes and their 6 spare bytes: ~(odd(15) P), the data counting from byte 0xC00
// and the spare bytes from 0x600. P is the parity of the bytes and of the 15 other bits.
constexpr size_t GARMIN_SPARE_BYTES = 6;
uint16_t GarminEcc(const uint8_t* data, const uint8_t* spare);

// Icera, over the whole 4-byte groups of at most 1024 bytes: the odd line parities above four
// column parities of its own.
uint32_t mphalnand_ECCCalculate(const uint8_t* data, size_t size);

} // namespace ecc
