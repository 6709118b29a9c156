// A copy of a page, to be read field by field as a boot loader would. A column that the page does
// not have throws std::out_of_range.
#pragma once

#include "tests/support/TestImage.h"

#include <string>

class StoredPage {
public:
    explicit StoredPage(PageBytes bytes) : m_bytes(std::move(bytes)) {}

    const PageBytes& Bytes() const { return m_bytes; }
    PageBytes Bytes(uint32_t column, uint32_t count) const;

    // "4E 52 01 00"
    std::string Hex(uint32_t column, uint32_t count) const;
    std::string Text(uint32_t column, uint32_t count) const;

    uint32_t Byte(uint32_t column) const { return m_bytes.at(column); }
    uint32_t Le16(uint32_t column) const { return Byte(column) | Byte(column + 1) << 8; }
    uint32_t Be16(uint32_t column) const { return Byte(column) << 8 | Byte(column + 1); }
    uint32_t Le32(uint32_t column) const { return Le16(column) | Le16(column + 2) << 16; }
    uint32_t Be32(uint32_t column) const { return Be16(column) << 16 | Be16(column + 2); }

    bool IsAll(uint8_t value, uint32_t column, uint32_t count) const;
    bool IsErased() const;

    // With the two bytes of every 16-bit word exchanged, as a little-endian target reads them.
    StoredPage Swapped() const;

private:
    PageBytes m_bytes;
};
