// Where two NAND controllers keep their Hamming codes. Schemes of several families write for them.
#pragma once

#include "module/bbm/BadBlockMgr.h"

// Monahans: six bytes for each sector, from spare byte 40 on.
constexpr uint32_t MonahansCodeOffset(uint32_t sector)
{
    constexpr uint32_t FIRST_CODE_OFFSET = 40;
    constexpr uint32_t CODE_BYTES = 6;
    return FIRST_CODE_OFFSET + sector * CODE_BYTES;
}
void PutMonahansCodes(const BadBlockMgr& scheme, Bytes page);

// First-generation i.MX: the tag of the sector that `bytes` start with. Both codes are computed
// before either is stored, for the tag may lie inside the sector.
//
//   0  6 free bytes
//   6  the code of the sector, 3 bytes
//   9  that of tag bytes 0 to 2, 2 bytes
constexpr uint32_t IMX_TAG_BYTES = 11;
void PutImxHammingCodes(Bytes bytes, uint32_t tag_at);
