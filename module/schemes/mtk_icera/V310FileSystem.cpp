// Places the file-system regions of a V310 image on one part, and patches their mapping tables.
//
// A mapping table begins with a 16-bit entry for each data block: the block's number within its
// group. Its last 16 bytes hold, for each group, the number of the next block in reserve.
#include "module/schemes/mtk_icera/V310Layout.h"
#include "platform/console.h"

#include <algorithm>

namespace {

constexpr uint32_t MAP_ENTRY_BYTES = 2;
constexpr uint32_t NEXT_RESERVE_BYTES = 16;
constexpr uint32_t MAP_BLOCK_GROUP = 0;

} // namespace

bool V310Layout::MakeFSRemapTable()
{
    dbgprintf("BBMgr_MTK_WCT_V310::MakeFSRemapTable() dut %d Start...\n", m_socket);
    for (const V310Region& region : m_map_p->Regions()) {
        // By group: the entry from which its next replacement is sought.
        const auto cursors = m_scheme_p->Allocate(Fdm5Entry::MAX_GROUPS, region.RvdBlkStartAddr);
        m_map_p->GetImageData(m_scheme_p->ImageOffset(region.MapBlock()), MapData(region),
                              V310ImageMap::WITH_SPARE);
        if (!PlaceDataBlocks(region, cursors) || !PlaceMapBlocks(region, cursors[MAP_BLOCK_GROUP]))
            return false;
    }
    return true;
}

bool V310Layout::IsFreeIn(uint32_t group, Fdm5Entry entry) const
{
    return entry.group == group && IsFree(entry.block);
}

bool V310Layout::PlaceDataBlocks(const V310Region& region, std::span<uint32_t> cursors)
{
    for (uint32_t i = 0; i < region.DataBlknum; ++i) {
        Fdm5Entry entry = m_map_p->Entry(region, i);
        if (!IsFree(entry.block)) {
            uint32_t& cursor = cursors[entry.group];
            while (cursor < region.PhysicalBlkNum &&
                   !IsFreeIn(entry.group, m_map_p->Entry(region, cursor)))
                ++cursor;
            if (cursor >= region.PhysicalBlkNum)
                return false;
            RecordReplacement(region, i, cursor);
            entry = m_map_p->Entry(region, cursor++);
        }
        m_blockMap[region.DataBlock(region.map_blocks) + i] = entry.block;
    }
    return true;
}

// From the top of the region's table down to the reserve that is taken already.
bool V310Layout::PlaceMapBlocks(const V310Region& region, uint32_t lowest_entry)
{
    uint32_t placed = 0;
    for (uint32_t i = region.PhysicalBlkNum; i-- > lowest_entry && placed < region.map_blocks;) {
        const Fdm5Entry entry = m_map_p->Entry(region, i);
        if (IsFreeIn(MAP_BLOCK_GROUP, entry))
            m_blockMap[region.MapBlock() + placed++] = entry.block;
    }
    return placed == region.map_blocks;
}

Bytes V310Layout::MapData(const V310Region& region) const
{
    const uint32_t page_bytes = m_scheme_p->PageBytes();
    return Slice(m_regionData, region.map_pages_before * page_bytes, region.map_pages * page_bytes);
}

void V310Layout::RecordReplacement(const V310Region& region, uint32_t data_block, uint32_t entry)
{
    // Nothing is written to such a part, and a faulty table must not end the job on its account.
    if (m_scheme_p->HasFailed(m_socket))
        return;

    const uint32_t number = entry / region.GroupNum;
    const uint32_t group = m_map_p->Entry(region, entry).group;
    PatchMapData(region, data_block * MAP_ENTRY_BYTES, number);
    PatchMapData(region,
                 uint64_t{region.mapping_table_size} + group * MAP_ENTRY_BYTES - NEXT_RESERVE_BYTES,
                 number + 1);

    const uint32_t block_bytes = m_scheme_p->BlockMainBytes();
    for (uint32_t i = 0; i < region.map_blocks; ++i)
        m_patchedBytes[region.MapBlock() + i] =
            std::min(block_bytes, region.mapping_table_size - i * block_bytes);
}

// The offset counts main-area bytes only.
void V310Layout::PatchMapData(const V310Region& region, uint64_t offset, uint32_t value)
{
    const BadBlockMgr& scheme = *m_scheme_p;
    scheme.Require(scheme.IsKnownBus(), "Unsupported data width.\n");
    const uint64_t page = offset / scheme.MainBytes();
    const uint64_t column = offset % scheme.MainBytes() / MAP_ENTRY_BYTES * MAP_ENTRY_BYTES;
    scheme.Require(page < region.map_pages, V310ImageMap::FILE_ERROR);
    PutLe16(MapData(region), page * scheme.PageBytes() + column, value);
}

ConstBytes V310Layout::PatchedMapPage(uint32_t block, uint32_t page) const
{
    const BadBlockMgr& scheme = *m_scheme_p;
    if (page * scheme.MainBytes() >= m_patchedBytes[block])
        return {};

    for (const V310Region& region : m_map_p->Regions()) {
        if (block < region.MapBlock() || block >= region.DataBlock(region.map_blocks))
            continue;
        dbgprintf("PageDataGet disk %d region %d\n", region.disk, region.number);
        return Slice(MapData(region), scheme.ImageOffset(block - region.MapBlock(), page),
                     scheme.PageBytes());
    }
    scheme.Raise(ALG_ERROR_SETUP, "Algo logic error!.\n");
}
