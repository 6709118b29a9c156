// The scheme whose image describes its own layout.
#include "tests/module/schemes/mtk_icera/V310Image.h"

namespace {

// The scheme selects its blocks itself, and there are many: few pages keep the row quick.
const SchemeRows ROWS = {
    V310Image().Row({.blocks = 4096, .pages_per_block = 8, .max_bad = 80}),
};

} // namespace
