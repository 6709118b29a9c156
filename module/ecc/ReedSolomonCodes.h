// The Reed-Solomon codes of the targets' NAND controllers.
#pragma once

#include "module/ecc/Bits.h"

namespace ecc {

// i.MX controller version 2 (i.MX25, i.MX35): GF(2^9), roots alpha^1 to alpha^8, over a sector and
// the 7 free bytes that follow it; the code is stored right behind them. Data and parity are
// complemented, so that an erased sector is a codeword.
constexpr size_t NFC_COVERED_BYTES = 519;
Code<9> calc_ecc(const uint8_t* data);

// GF(2^10), roots alpha^1 to alpha^8, a symbol for each byte of a sector. The parity is stored as a
// little-endian 80-bit number.
Code<10> MixedStyleRsEcc(const uint8_t* sector);

// The same code as a 16-bit controller computes it: over a sector and the 6 spare bytes that follow
// it, as little-endian words, high byte first. The parity follows in five such words.
constexpr size_t WORD_RS_COVERED_BYTES = 518;
Code<10> WordRsEcc(const uint8_t* data);

// Pantech: GF(2^10), roots alpha^0 to alpha^5. `out` gets the 520 bytes with every 32-bit group
// reversed, then their 8 code bytes. The buffers must not overlap.
constexpr size_t SHM_UNIT_BYTES = 520;
void shm_gen_ecc520(const uint8_t* in, uint8_t* out);
// The same over a unit of a sector and the 8 bytes that follow it, wherever those are.
constexpr size_t SHM_TAIL_BYTES = SHM_UNIT_BYTES - SECTOR_BYTES;
void shm_gen_ecc520(const uint8_t* sector, const uint8_t* tail, uint8_t* out);

} // namespace ecc
