/*
 * Writes the table straight into the caller's page, and brings the count field up to date after
 * each entry.
 */
#include "module/bbm/NrRelocationTable.h"

namespace {

// This is 0x524E, so 'N', the low byte, comes first in little-endian order.
constexpr uint16_t MAGIC = 'N' | 'R' << 8;
constexpr uint32_t FIELD_BYTES = 2;
constexpr uint32_t COUNT_OFFSET = 2;

} // namespace

NrRelocationTable::NrRelocationTable(Bytes page, bool wide_bus) : m_page(page), m_wide_bus(wide_bus)
{
    PutField(0, MAGIC);
    PutField(COUNT_OFFSET, m_entries);
}

void NrRelocationTable::Add(uint32_t bad_block, uint32_t replacement)
{
    // Taken before the count grows: the third entry goes to 4 + 4 * 2 = 12.
    const auto offset = static_cast<uint32_t>(BytesFor(m_entries));
    PutField(offset, bad_block);
    PutField(offset + FIELD_BYTES, replacement);
    PutField(COUNT_OFFSET, ++m_entries);
}

void NrRelocationTable::PutField(uint32_t offset, uint32_t value)
{
    if (m_wide_bus)
        PutBe16(m_page, offset, value);
    else
        PutLe16(m_page, offset, value);
}
