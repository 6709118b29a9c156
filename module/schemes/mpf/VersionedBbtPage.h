// The flash bad-block table of a controller that stores a BCH code behind every 512 bytes, in a
// page of 2048 + 64 bytes:
//
//   520k + 0    512 bytes of the bitmap, for k = 0 to 3
//   520k + 512  their 8 code bytes, which are not FF for an erased chunk either
//   2104        "Bbt0" or "1tbB"
//   2108        the version
#pragma once

#include "module/bbm/MtdBbtPage.h"
#include "module/ecc/BchCodes.h"

namespace versioned_bbt {

constexpr uint32_t CHUNK_CODE_BYTES = 8;
constexpr uint32_t CHUNK_BYTES = SECTOR_BYTES + CHUNK_CODE_BYTES;
constexpr uint32_t VERSION_COLUMN = 2108;

constexpr MtdBbtPage LAYOUT = {
    .signature_column = 2104,
    .signature = BBT_PATTERN,
    .bitmap = {.run_bytes = SECTOR_BYTES, .gap_bytes = CHUNK_CODE_BYTES},
};

inline void ClearBitmap(Bytes page)
{
    FillBytes(Slice(page, 0, LARGE_PAGE_SECTORS * CHUNK_BYTES));
}

inline void PutCodes(Bytes page)
{
    for (uint32_t index = 0; index < LARGE_PAGE_SECTORS; ++index) {
        const Bytes chunk = Slice(page, index * CHUNK_BYTES, CHUNK_BYTES);
        PutBytes(chunk, SECTOR_BYTES, ecc::BCH_4bits_m13(chunk.data()));
    }
}

} // namespace versioned_bbt
