// The rows of the file-system schemes that write no FlashFX block map page.
#include "tests/module/schemes/SchemeRow.h"

namespace {

// The four lists of bad blocks are for sockets 0 to 3. The selected blocks lie at both ends of the
// device, but only the first four are filled.
SchemeRow HeaderRow(uint32_t id, const char* name, Settings settings = {})
{
    return {.id = id,
            .name = name,
            .settings = std::move(settings),
            .blocks = {{0, 3}, {4090, 4095}},
            .filled = {{0, 3}},
            .bad_blocks = {{}, {1}, {2, 3, 4095}, {3, 4092, 4094}},
            .streams = false};
}

// The table's blocks lie from `first` to `last`.
SchemeRow TwoTablesRow(uint32_t id, const char* name, uint32_t first, uint32_t last)
{
    // Sockets 1 and 3 each lose one end of the table area. `beyond_budget` leaves only `first`
    // good: for 1976 to 1983 it is the seven blocks from 1977, so the second table has no place.
    return {.id = id,
            .name = name,
            .bad_blocks = {{}, {1, first}, {2, 3, 4095}, {3, last, 4094}},
            .beyond_budget = BlockRun(first + 1, last - first),
            .streams = false};
}

// Must stay above ROWS, which uses it, because objects of one source file are initialized in the
// order of their definitions. It is for the two rows whose table goes into block 0.
const Settings MARK_IS_COVERED = {{"Check BB Marker In DataFile", 0}};

// Tests fetch rows by id and rely on their values: lexmark_test.cpp expects 0x01 and 0xDC in the
// header. Lexmark's `beyond_budget` is nine bad blocks against 8 reserved ones, and row 277 has
// 960 there, the block that image block 959 needs.
const SchemeRows ROWS = {
    HeaderRow(206, "Datalight FlashFX Pro 3.3"),
    HeaderRow(208, "FlashFX Pro 3.3 with BCM5892"),
    HeaderRow(263, "Datalight FlashFX Tera", {{"ECC store from", 32}}),
    {
        .id = 11,
        .name = "File System style",
        .bad_blocks = {{}, {1}, {2, 3, 4016}, {3, 4017, 4095}},
        .streams = false,
    },
    {
        .id = 163,
        .name = "ADI With HiFFS System",
        .settings = {{"HiFFS Version", 2}, {"BootCode SizeBlock", 3}},
        .blocks = {{0, 9}},
        .bad_blocks = {{}, {1, 4014}, {2, 8, 9, 4095}, {9, 4015, 4016}},
        .beyond_budget = BlockRun(1, 6),
        .streams = false,
    },
    {
        .id = 214,
        .name = "MTK_MTD_MP",
        .bad_blocks = {{}, {1, 4014}, {2, 3, 4095}, {3, 4015}},
        .streams = false,
    },
    {
        .id = 222,
        .name = "Lexmark RBA style",
        .settings = MARK_IS_COVERED | Settings{{"Lex: Manufactory ID", 0x01},
                                               {"Lex: Device ID", 0xDC},
                                               {"Lex: Number of Reserved blocks", 8}},
        .bad_blocks = {{}, {1}, {2, 3}, {3, 4095}},
        .beyond_budget = BlockRun(1, 9),
        .streams = false,
    },
    TwoTablesRow(275, "RBALGE25", 1976, 1983),
    TwoTablesRow(280, "RBALGE22", 3952, 3967),
    {
        .id = 277,
        .name = "RBALGE14",
        .settings = MARK_IS_COVERED,
        .blocks = {{0, 3}, {959, 959}},
        .bad_blocks = {{}, {1}, {2, 3, 4095}, {4, 4094}},
        .beyond_budget = {960},
        .streams = false,
    },
    {
        .id = 218,
        .name = "HYUNDAI",
        .bad_blocks = {{}, {1}, {2, 3, 4093}, {3, 4014}},
        .beyond_budget = {4095},
        .streams = false,
    },
};

} // namespace
