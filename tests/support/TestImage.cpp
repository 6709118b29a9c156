/*
 * Builds a device image page by page in sparse storage and records the extent of each write. Fill
 * composes whole pages and hands them to Put, so both kinds of write end up in the same record.
 */
#include "tests/support/TestImage.h"

TestImage::TestImage(const TestDevice& device) : m_geometry(device.Part().geometry) {}

TestImage& TestImage::Fill(site::BlockRange blocks, uint32_t seed)
{
    // One buffer serves all pages: only its main area is rewritten, so the spare bytes stay blank.
    PageBytes bytes(m_geometry.PageBytes(), site::BLANK_BYTE);
    for (uint32_t block = blocks.first; block <= blocks.last; ++block) {
        for (uint32_t page = 0; page < m_geometry.pages_per_block; ++page) {
            // A linear congruential generator, of which the top byte is random enough.
            uint32_t state = (seed << 24 ^ block << 8 ^ page) * 2654435761u;
            for (uint8_t& byte : std::span(bytes).first(m_geometry.main_bytes)) {
                state = state * 1664525 + 1013904223;
                byte = static_cast<uint8_t>(state >> 24);
            }
            Put(block, page, 0, bytes);
        }
    }
    return *this;
}

TestImage& TestImage::Put(uint32_t block, uint32_t page, uint32_t byte,
                          std::span<const uint8_t> bytes)
{
    m_image.Write(OffsetOf(block, page) + byte, bytes);
    // Empty writes leave no extent.
    if (!bytes.empty())
        m_written.push_back({OffsetOf(block, page) + byte, bytes.size()});
    return *this;
}

PageBytes TestImage::Page(uint32_t block, uint32_t page) const
{
    return m_image.Bytes(OffsetOf(block, page), m_geometry.PageBytes());
}

uint64_t TestImage::OffsetOf(uint32_t block, uint32_t page) const
{
    // Pages are stored with their spare areas: with 64 pages of 2112 bytes, block 1 page 2 starts
    // at 66 * 2112 = 139392.
    return (uint64_t{block} * m_geometry.pages_per_block + page) * m_geometry.PageBytes();
}
