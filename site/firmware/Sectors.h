// The firmware's sectors: where each lies in the image, and which take part in an operation.
// A sector is a block of the image, or a piece of the OTP area behind the blocks.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

class FlashAlg64;

namespace site {

class SectorMap {
public:
    SectorMap() = default;

    // From the algorithm's sector table or its sector groups, which count in bus words.
    explicit SectorMap(FlashAlg64& algorithm);

    uint32_t Count() const { return static_cast<uint32_t>(m_offsets.size() - 1); }

    // In bytes. Sector Count() stands for the end of the last one.
    uint64_t Offset(uint32_t sector) const { return m_offsets.at(sector); }
    uint64_t TotalBytes() const { return m_offsets.back(); }

    // Count() for an offset behind the last sector.
    uint32_t SectorAt(uint64_t offset) const;

private:
    std::vector<uint64_t> m_offsets = {0};
};

struct BlockRange {
    uint32_t first = 0;
    uint32_t last = 0; // inclusive
};

class Selection {
public:
    // Of all sectors.
    Selection() { m_selected.set(); }
    explicit Selection(const std::vector<BlockRange>& ranges);

    bool Has(uint32_t sector) const { return sector < MAX_SECTORS && m_selected[sector]; }
    void Set(uint32_t sector, bool selected);

private:
    // Schemes do name sectors that no device has. Those are never selected.
    static constexpr uint32_t MAX_SECTORS = 0x10000;

    std::bitset<MAX_SECTORS> m_selected;
};

} // namespace site
