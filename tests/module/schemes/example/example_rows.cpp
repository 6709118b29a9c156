// The row of the documentation's example scheme.
#include "tests/module/schemes/SchemeRow.h"

const SchemeRows ROWS = {
    {
        .id = 900,
        .name = "Example",
        .settings = {{"Example limit", 2}},
        .beyond_budget = {5, 6, 7}, // a part that the scheme's own rule fails
        .streams = false,           // it generates a page
    },
};
