/*
 * Reads fields out of a copied page as bytes, hex or text, and compares ranges with a fill value.
 * The ranged readers all go through Bytes, which holds the one bounds check.
 */
#include "tests/support/StoredPage.h"

#include <algorithm>
#include <stdexcept>

PageBytes StoredPage::Bytes(uint32_t column, uint32_t count) const
{
    // Summed in 64 bits, since a column near the 32-bit limit could otherwise wrap around and
    // pass.
    if (uint64_t{column} + count > m_bytes.size())
        throw std::out_of_range("columns beyond the page");
    return {m_bytes.begin() + column, m_bytes.begin() + column + count};
}

std::string StoredPage::Hex(uint32_t column, uint32_t count) const
{
    constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : Bytes(column, count)) {
        if (!text.empty())
            text += ' ';
        text += {DIGITS[byte >> 4], DIGITS[byte & 0xF]};
    }
    return text;
}

std::string StoredPage::Text(uint32_t column, uint32_t count) const
{
    const PageBytes bytes = Bytes(column, count);
    return {bytes.begin(), bytes.end()};
}

bool StoredPage::IsAll(uint8_t value, uint32_t column, uint32_t count) const
{
    // An empty range matches any value.
    return Bytes(column, count) == PageBytes(count, value);
}

bool StoredPage::IsErased() const
{
    return IsAll(site::BLANK_BYTE, 0, static_cast<uint32_t>(m_bytes.size()));
}

StoredPage StoredPage::Swapped() const
{
    PageBytes bytes = m_bytes;
    // The bound leaves the last byte of an odd-sized page in place.
    for (size_t column = 0; column + 1 < bytes.size(); column += 2)
        std::swap(bytes[column], bytes[column + 1]);
    return StoredPage(std::move(bytes));
}
