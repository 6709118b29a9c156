/*
 * Builds an array of one scan code per spare word, closed by an end code. The constructor fills it
 * with no-test codes and sets the end code before it adds a position, since Set measures positions
 * against the array's size. The settings come last: they add one more position and may then narrow
 * the codes already present.
 */
#include "module/bbm/MarkTable.h"

#include <algorithm>

namespace {

// "Bad Block Mark Masks"
constexpr uint32_t MASK_LOW_BYTE = 1;
constexpr uint32_t MASK_HIGH_BYTE = 2;

} // namespace

MarkTable::MarkTable(const BadBlockMgr& scheme, uint32_t entries,
                     std::initializer_list<uint32_t> positions, const char* bad_bus_width)
    : m_scheme_p(&scheme), m_bus_word_code(scheme.IsWideBus() ? BBMARK_CHK_WORD : BBMARK_CHK_LOBYTE)
{
    scheme.Require(scheme.IsKnownBus(), bad_bus_width);
    // With 0 entries, entries - 1 below would wrap.
    scheme.Require(entries > 0, PAGE_SIZE_NOT_SUPPORTED);
    m_codes = scheme.Allocate<uint16_t>(entries, BBMARK_CHK_NONE);
    m_codes[entries - 1] = BBMARK_CHK_END;
    for (const uint32_t position : positions)
        Add(position);
}

MarkTable MarkTable::FromSettings(const BadBlockMgr& scheme, uint32_t entries,
                                  const char* bad_bus_width)
{
    MarkTable table(scheme, entries, {0}, bad_bus_width);
    if (scheme.MainBytes() == SMALL_MAIN_BYTES)
        table.Add(SMALL_PAGE_MARK);
    table.AddSettings();
    return table;
}

uint32_t MarkTable::EntriesForSpareArea(const BadBlockMgr& scheme, uint32_t largest_main_bytes)
{
    constexpr uint32_t KNOWN_MAIN_BYTES[] = {512, 2048, 4096, 8192};
    scheme.Require(std::ranges::count(KNOWN_MAIN_BYTES, scheme.MainBytes()) != 0 &&
                       scheme.MainBytes() <= largest_main_bytes,
                   PAGE_SIZE_NOT_SUPPORTED);
    return scheme.SpareBytes();
}

void MarkTable::AddSettings()
{
    const uint32_t valid = m_scheme_p->Setting("Special BB Mark Valid");
    const uint32_t offset = m_scheme_p->Setting("Bad Block Marker Offset");
    const uint32_t masks = m_scheme_p->Setting("Bad Block Mark Masks");
    if (valid == 0)
        return;

    // Add comes before the narrowing, so the new position is narrowed too. On an 8-bit bus Add
    // never stores BBMARK_CHK_WORD, and the replacement finds none of its entries.
    Add(offset);
    if (masks == MASK_LOW_BYTE || masks == MASK_HIGH_BYTE)
        std::replace(m_codes.begin(), m_codes.end(), BBMARK_CHK_WORD,
                     masks == MASK_LOW_BYTE ? BBMARK_CHK_LOBYTE : BBMARK_CHK_HIBYTE);
}

void MarkTable::Set(uint32_t position, BBMARK_CHECK_E code)
{
    // The last entry is kept for the end code: a table of 64 takes positions 0 to 62.
    m_scheme_p->Require(position < m_codes.size() - 1,
                        "Bad block mark position lies outside the mark table.");
    m_codes[position] = code;
}
