// The schemes that come with the framework.
#include "tests/module/schemes/SchemeRow.h"

namespace {

const SchemeRows ROWS = {
    // It wipes the factory marks, which the scan at power-down would hold against the parts.
    {.id = 0,
     .name = "None",
     .settings = {{"Check BB Marker In DataFile", 0}},
     .has_budget = false,
     .touches_bad_blocks = true},
    {.id = 1, .name = "Skip Bad Blocks", .beyond_budget = {0}},
    {.id = 6, .name = "Qualcomm MSM6100 style", .beyond_budget = {0}},
    {.id = 181, .name = "Skip with Atmel BBM Largepage", .beyond_budget = {0}},
    {.id = 273, .name = "None_IgnoreBB", .has_budget = false, .streams = false},
    {.id = 278, .name = "Skip With 3 ByteECC", .beyond_budget = {0}},
};

} // namespace
