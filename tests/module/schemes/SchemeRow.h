// The table of schemes: a row is the plain data of one small job that a scheme must get right.
//
// Each family keeps its rows in tests/module/schemes/<family>/*rows.cpp:
//
//     const SchemeRows ROWS = {
//         {.id = 1, .name = "Skip Bad Blocks"},
//         {.id = 273, .name = "None_IgnoreBB", .has_budget = false, .streams = false},
//     };
//
// every_scheme_test.cpp gives each row the same checks. SchemeJob.h runs a row for other tests.
#pragma once

#include "site/firmware/Job.h"
#include "tests/support/TestImage.h"

using site::Settings;
using BlockList = std::vector<uint32_t>;
using BlockRanges = std::vector<site::BlockRange>;

// The factory-bad blocks of each part, by socket index. Parts past the list's end have none.
using BadBlockPatterns = std::vector<BlockList>;

struct SchemeRow {
    uint32_t id = 0;
    std::string name;    // as registered
    std::string variant; // tells further rows of an id apart; letters, digits and '_'

    // The compiled device, unless the scheme cannot serve it.
    TestDevice device = TestDevice::FullSize();
    Settings settings;

    // What the job selects, before the scheme has its say. Every block costs time.
    BlockRanges blocks = {{0, 3}};

    // The image: these blocks (without any: the selected ones) get main areas unlike each other,
    // and then `image` puts in what the scheme looks for.
    BlockRanges filled;
    std::function<void(TestImage&)> image;

    // Four parts that pass. Their bad blocks should lie in the way of the data and the tables.
    BadBlockPatterns bad_blocks = {{}, {1}, {2, 3}, {3, 9}};

    // A part within the general limit on bad blocks that breaks a rule of the scheme's own.
    BlockList beyond_budget;
    bool has_budget = true; // false: no number of bad blocks fails a part

    bool streams = true; // false: on the streaming FPGA the job ends with the stream's error
    bool touches_bad_blocks = false; // true: it means to erase or program them

    // A block that the scheme writes whatever its mark says, for its target looks nowhere else:
    // 238's marker block in the device's last, 254's boot block 0. Where it is factory-bad, the
    // program erases it just before writing it, and the part records that erase: a job that
    // programs the block may do so, and no other.
    enum class Own { NONE, FIRST_BLOCK, LAST_BLOCK };
    Own own_block = Own::NONE;
    std::optional<uint32_t> OwnBlock() const; // on the row's device

    // The benchmark has the row select and fill most of the device. This makes such a job sound
    // and lets it reach that far, where the row's settings or image would not.
    std::function<void(SchemeRow&)> grow;

    // Changed copies.
    SchemeRow With(const Settings& changes) const;
    SchemeRow Without(const std::string& setting) const;
    SchemeRow WithBadBlocks(BadBlockPatterns patterns) const;
    SchemeRow Selecting(BlockRanges ranges) const;
    SchemeRow On(TestDevice other) const;
    // The erase by the scheme's blocks, which the scheme may also ask for itself, or by the part's.
    SchemeRow InEraseStyle(bool scheme_style) const;
};

// Constructing one adds its rows to the table.
struct SchemeRows {
    SchemeRows(std::initializer_list<SchemeRow> rows);
};

// Both are for use within tests, when the table is complete. RowOf throws if there is no such row.
std::vector<SchemeRow> AllRows(); // by id and variant
SchemeRow RowOf(uint32_t id, std::string_view variant = "");

// "26", or "26_variant".
std::string LabelOf(const SchemeRow& row);
void PrintTo(const SchemeRow& row, std::ostream* out);

// `count` blocks in a row.
BlockList BlockRun(uint32_t first, uint32_t count);

// Both sets of settings; the right one wins.
Settings operator|(Settings left, const Settings& right);
