// What the FlashFX schemes share about a three-byte code per sector, stored in a row in the spare
// area.
#pragma once

#include "module/bbm/BadBlockMgr.h"

constexpr const char* ECC_STORE_FROM = "ECC store from";

// The length of the row.
uint32_t SectorCodesBytes(const BadBlockMgr& scheme);

// The setting if the row then ends before the last spare byte; else, after a warning, the preset.
uint32_t ReadEccStoreFrom(const BadBlockMgr& scheme, uint32_t preset);

// The complemented NANDCalcSwEcc of each sector, low byte first, from spare byte `from` on.
void PutSectorCodes(const BadBlockMgr& scheme, Bytes page, uint32_t from);
