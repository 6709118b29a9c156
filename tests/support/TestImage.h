// Images for tests, page by page. What is left blank costs nothing.
#pragma once

#include "site/firmware/Image.h"
#include "site/firmware/Sectors.h"
#include "tests/support/TestDevice.h"

using PageBytes = std::vector<uint8_t>;

class TestImage final : public site::Image {
public:
    explicit TestImage(const TestDevice& device);

    // Gives every page of the blocks a main area unlike any other page's, or any other seed's. The
    // spare areas stay blank, and with them the bad-block marks.
    TestImage& Fill(site::BlockRange blocks, uint32_t seed = 0);

    TestImage& Put(uint32_t block, uint32_t page, uint32_t byte, std::span<const uint8_t> bytes);
    PageBytes Page(uint32_t block, uint32_t page) const;

    uint64_t Size() const override { return m_image.Size(); }
    void Read(uint64_t offset, std::span<uint8_t> out) const override { m_image.Read(offset, out); }

    uint64_t OffsetOf(uint32_t block, uint32_t page = 0) const;

    struct Extent {
        uint64_t offset = 0;
        size_t bytes = 0;
    };

    // Of every Put so far, Fill's too.
    const std::vector<Extent>& Written() const { return m_written; }

private:
    std::vector<Extent> m_written;
    site::NandGeometry m_geometry;
    site::SparseImage m_image;
};
