#include "site/firmware/Sectors.h"

#include "module/include/FlashAlg64.h"

#include <algorithm>
#include <span>

namespace site {

SectorMap::SectorMap(FlashAlg64& algorithm)
{
    const uint64_t word_bytes = algorithm.GetDevParms()->data_width / 8;
    const auto append = [&](uint64_t words) {
        m_offsets.push_back(m_offsets.back() + words * word_bytes);
    };

    if (const DEVSECTORS* const table = algorithm.GetDevSectors()) {
        for (const DEVSECTORS& sector : std::span(table, algorithm.GetNumSectors()))
            append(sector.last_byte - sector.first_byte + 1);
        return;
    }
    for (const DEVSECTORGROUPS* group = algorithm.GetDevSectorGroups();
         group != nullptr && group->sector_count != 0 && group->sector_size != 0; ++group) {
        for (uint32_t sector = 0; sector < group->sector_count; ++sector)
            append(group->sector_size);
    }
}

uint32_t SectorMap::SectorAt(uint64_t offset) const
{
    const auto behind = std::ranges::upper_bound(m_offsets, offset);
    return static_cast<uint32_t>(behind - m_offsets.begin() - 1);
}

Selection::Selection(const std::vector<BlockRange>& ranges)
{
    for (const BlockRange& range : ranges) {
        for (uint32_t sector = range.first; sector <= range.last && sector < MAX_SECTORS; ++sector)
            m_selected.set(sector);
    }
}

void Selection::Set(uint32_t sector, bool selected)
{
    if (sector < MAX_SECTORS)
        m_selected[sector] = selected;
}

} // namespace site
