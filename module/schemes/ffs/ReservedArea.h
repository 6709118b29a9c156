// The checks and messages that schemes with a user block area (UBA) below a reserved block area
// (RBA) have in common.
#pragma once

#include "module/bbm/SchemeKit.h"

// 553 unless the image and both areas lie within the device, the user area first. A start or a size
// that has wrapped below 0 does not.
void CheckAreas(const SchemeKit& scheme, uint32_t img_blocks, uint32_t uba_start,
                uint32_t rba_start, uint32_t rba_blocks);

// For failing a socket. Unlike most lines, these show a socket as its index plus one.
Text ReserveTooSmallLine(uint32_t bad_blocks, uint32_t socket);
Text MapTooSmallLine(uint32_t bad_blocks, uint32_t socket);
