// The bad-block table page as the i.MX25 and i.MX35 controllers store it: four sectors, each with
// its own spare bytes, in a page of 2048 + 64 bytes.
//
//   528s + 0    512 bytes of the bitmap
//   528s + 512  7 free bytes: FF, but for the signature in sector 0
//   528s + 519  9 bytes of Reed-Solomon code over the 519 before them
//
// An erased sector is a codeword, so sectors that the bitmap does not reach stay erased.
#pragma once

#include "module/bbm/MtdBbtPage.h"
#include "module/ecc/ReedSolomonCodes.h"

constexpr MtdBbtPage NFC_BBT_PAGE = {
    .signature_column = SECTOR_BYTES,
    .bitmap = {.run_bytes = SECTOR_BYTES, .gap_bytes = SECTOR_SPARE_BYTES},
};

using NfcCode = ecc::Code<STORED_SECTOR_BYTES - ecc::NFC_COVERED_BYTES>;

// Computes the sector's code, stores it and answers it.
NfcCode InsertECCInSector(Bytes page, uint32_t sector);
void InsertECCInPage(Bytes page);

// The self-check before a table is written: `code` is that of sector 0 with the signature and no
// bad block yet. Unless it is what the controller computes, posts a line and raises 552.
void CheckEmptyTableCode(const SchemeKit& scheme, const NfcCode& code, BBT_COPY_E copy);

// Logs at `level` a line whose format ends with the nine bytes of a code.
template <typename... Leading>
void LogNfcCode(const SchemeKit& scheme, uint32_t level, const char* format, const NfcCode& code,
                Leading... leading)
{
    scheme.LogAt(level, format, leading..., code[0], code[1], code[2], code[3], code[4], code[5],
                 code[6], code[7], code[8]);
}
