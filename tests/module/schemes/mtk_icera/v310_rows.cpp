// The scheme whose image describes its own layout.
#include "tests/module/schemes/mtk_icera/V310Image.h"

namespace {

// One code image that fills the part.
void Grow(SchemeRow& row)
{
    V310Image map;
    map.images = {{4, 4}, {8, 3830, 0x01}};
    map.control_list = BlockRun(0, 4000);
    map.regions.clear();
    row.device = TestDevice::FullSize();
    row.image = map.Row(row.device).image;
}

// The scheme selects its blocks itself, and there are many: few pages keep the row quick.
SchemeRow Row()
{
    SchemeRow row = V310Image().Row({.blocks = 4096, .pages_per_block = 8, .max_bad = 80});
    row.grow = Grow;
    return row;
}

const SchemeRows ROWS = {Row()};

} // namespace
