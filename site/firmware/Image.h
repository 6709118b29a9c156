// The user's image: raw pages from block 0, each with its spare area, and 0xFF past its end.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace site {

constexpr uint8_t BLANK_BYTE = 0xFF;

class Image {
public:
    virtual ~Image() = default;

    // Without the padding.
    virtual uint64_t Size() const = 0;

    // Fills all of `out`, wherever it lies.
    virtual void Read(uint64_t offset, std::span<uint8_t> out) const = 0;
};

// An image in memory, of which the blank stretches cost nothing.
class SparseImage final : public Image {
public:
    explicit SparseImage(uint64_t size = 0) : m_size(size) {}

    uint64_t Size() const override { return m_size; }
    void Read(uint64_t offset, std::span<uint8_t> out) const override;
    std::vector<uint8_t> Bytes(uint64_t offset, size_t length) const;

    // The image grows to hold what is written.
    void Write(uint64_t offset, std::span<const uint8_t> bytes);

private:
    std::map<uint64_t, std::vector<uint8_t>> m_chunks; // by index; those left out are blank
    uint64_t m_size = 0;
};

} // namespace site
