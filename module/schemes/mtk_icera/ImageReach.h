// The passes stop short of the last image blocks, as many as a part may have bad ones. Where the
// image itself lays out its blocks, data there would be lost without a word.
#pragma once

#include "module/bbm/BadBlockMgr.h"

// No selected block from `first` to `end` - 1 has data that the passes do not reach.
bool IsWithinReach(BadBlockMgr& scheme, uint32_t first, uint32_t end);
