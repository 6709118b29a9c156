/*
 * Collects the rows of all families in one table and makes changed copies of them. SchemeRows
 * objects add to the table as they are constructed; AllRows and RowOf then hand out copies. The
 * methods that change a row work on a copy as well, so calls can be chained and a test leaves the
 * table as it was.
 */
#include "tests/module/schemes/SchemeRow.h"

#include <algorithm>
#include <numeric>
#include <ostream>
#include <stdexcept>

namespace {

// The table is created at its first use. Static SchemeRows objects in different files may
// therefore add to it in whatever order they are initialised.
std::vector<SchemeRow>& Table()
{
    static std::vector<SchemeRow> rows;
    return rows;
}

template <typename Field>
SchemeRow Changed(SchemeRow row, Field SchemeRow::*field, Field value)
{
    row.*field = std::move(value);
    return row;
}

} // namespace

SchemeRow SchemeRow::With(const Settings& changes) const
{
    return Changed(*this, &SchemeRow::settings, settings | changes);
}

SchemeRow SchemeRow::Without(const std::string& setting) const
{
    SchemeRow row = *this;
    // Throws, so that a misspelt name cannot pass for a changed row.
    if (row.settings.erase(setting) == 0)
        throw std::invalid_argument("the row has no setting \"" + setting + '"');
    return row;
}

SchemeRow SchemeRow::WithBadBlocks(BadBlockPatterns patterns) const
{
    return Changed(*this, &SchemeRow::bad_blocks, std::move(patterns));
}

SchemeRow SchemeRow::Selecting(BlockRanges ranges) const
{
    return Changed(*this, &SchemeRow::blocks, std::move(ranges));
}

SchemeRow SchemeRow::On(TestDevice other) const
{
    return Changed(*this, &SchemeRow::device, std::move(other));
}

SchemeRow SchemeRow::InEraseStyle(bool scheme_style) const
{
    TestDevice other = device;
    // Touches this one bit and keeps the rest of reserved4.
    other.reserved4 = scheme_style ? other.reserved4 | RSV4_BBM_STYLE_ERASE
                                   : other.reserved4 & ~RSV4_BBM_STYLE_ERASE;
    return On(other);
}

std::optional<uint32_t> SchemeRow::OwnBlock() const
{
    switch (own_block) {
    case Own::FIRST_BLOCK:
        return 0;
    case Own::LAST_BLOCK:
        // Follows the device of this copy: 4095 with 4096 blocks, and another number after On().
        return device.blocks - 1;
    case Own::NONE:
        break;
    }
    return std::nullopt;
}

SchemeRows::SchemeRows(std::initializer_list<SchemeRow> rows)
{
    Table().insert(Table().end(), rows);
}

std::vector<SchemeRow> AllRows()
{
    std::vector<SchemeRow> rows = Table();
    // Rows arrive in the order of static initialisation, which is not fixed across files. Sorting
    // the copy gives the tests a stable order, with an empty variant before the named ones of its
    // id.
    std::ranges::sort(rows, {}, [](const SchemeRow& row) { return std::tie(row.id, row.variant); });
    return rows;
}

SchemeRow RowOf(uint32_t id, std::string_view variant)
{
    for (const SchemeRow& row : Table()) {
        // An empty variant matches just the row without one, not the first row of that id.
        if (row.id == id && row.variant == variant)
            return row;
    }
    throw std::invalid_argument("no row " + LabelOf({.id = id, .variant = std::string(variant)}));
}

std::string LabelOf(const SchemeRow& row)
{
    return std::to_string(row.id) + (row.variant.empty() ? "" : "_") + row.variant;
}

BlockList BlockRun(uint32_t first, uint32_t count)
{
    BlockList blocks(count);
    std::iota(blocks.begin(), blocks.end(), first);
    return blocks;
}

Settings operator|(Settings left, const Settings& right)
{
    for (const auto& [name, value] : right)
        left[name] = value;
    return left;
}

void PrintTo(const SchemeRow& row, std::ostream* out)
{
    *out << LabelOf(row);
}
