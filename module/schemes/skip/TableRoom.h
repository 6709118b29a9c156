// The room that a generated table needs. "BB: max allowed" can take it away at either end: a large
// limit lets in more bad blocks than the table holds, and 0 leaves no block to serve it as.
#pragma once

#include "module/bbm/BadBlockMgr.h"

// Whether the socket's bad blocks fit a table of `entries`. If not, the socket fails.
bool CheckTableRoom(BadBlockMgr& scheme, uint32_t socket, uint32_t entries);

// For a table that is served as an image block of its own: the firmware offers none past the
// device, so a programming job would pass without the table. 553 instead.
void RequireTableBlock(const BadBlockMgr& scheme, uint32_t block, SourceLine line = ThisLine());
