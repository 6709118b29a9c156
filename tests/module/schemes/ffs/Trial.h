// A row's scheme alone, for tables of cases: nothing is programmed.
#pragma once

#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"

// Built with the row's device and settings, and told of these bad blocks.
class Trial : public BareScheme {
public:
    explicit Trial(const SchemeRow& row, const BadBlockLists& bad_blocks = {});

    StoredPage Page(uint32_t socket, uint32_t image_block, uint32_t page = 0) const;
};

// A part on socket index 1, and the line with which it fails; none if it passes.
struct PartVerdict {
    BlockList bad_blocks;
    const char* line = nullptr;
};
// The job selects every block but those `left_out`.
void ExpectVerdicts(const SchemeRow& row, const std::vector<PartVerdict>& parts,
                    const BlockList& left_out = {});

// A job that cannot be sound, and its error; without a message, any will do.
struct Refusal {
    SchemeRow row;
    uint32_t code = 0;
    const char* message = nullptr;
};
void ExpectRefusals(const std::vector<Refusal>& jobs);

TestDevice WithImageOf(uint32_t blocks, TestDevice device);

// The compiled device, but for the bus or the pages.
inline const TestDevice WIDE_BUS = {.blocks = 4096, .bus_width = 16, .max_bad = 80};
inline const TestDevice SMALL_PAGES = {4096, 32, 512, 16, 8, 80};
inline const TestDevice HUGE_PAGES = {4096, 64, 4096, 128, 8, 80};

BlockList operator+(BlockList left, const BlockList& right);
