// The header of an FDM 5.0 region, and what must hold before its numbers are used.
#include "module/schemes/mtk_icera/Fdm5Region.h"

namespace {

constexpr size_t HEAD_BLOCKS_AT = 0;
constexpr size_t GROUPS_AT = 4;
constexpr size_t ENTRIES_AT = 8;
constexpr size_t DATA_BLOCKS_AT = 12;
constexpr size_t RESERVE_AT = 20;
constexpr size_t LOGICAL_RESERVE_AT = 24;
constexpr size_t MAPPING_TABLE_SIZE_AT = 28;

} // namespace

Fdm5Region Fdm5Region::Parse(uint32_t first_block, ConstBytes header)
{
    return {.first_block = first_block,
            .headBlks = GetLe32(header, HEAD_BLOCKS_AT),
            .GroupNum = GetLe32(header, GROUPS_AT),
            .PhysicalBlkNum = GetLe32(header, ENTRIES_AT),
            .DataBlknum = GetLe32(header, DATA_BLOCKS_AT),
            .RvdBlkStartAddr = GetLe32(header, RESERVE_AT),
            .RvdBlkStartLogAddr = GetLe32(header, LOGICAL_RESERVE_AT),
            .mapping_table_size = GetLe32(header, MAPPING_TABLE_SIZE_AT)};
}

bool Fdm5Region::IsSound(uint32_t map_blocks, uint32_t device_blocks) const
{
    const uint64_t blocks = uint64_t{headBlks} + map_blocks + DataBlknum;
    return blocks != 0 && first_block + blocks <= device_blocks && GroupNum != 0 &&
           DataBlknum <= PhysicalBlkNum && PhysicalBlkNum <= device_blocks;
}

bool Fdm5Region::IsSoundEntry(uint32_t index, Fdm5Entry entry, uint32_t device_blocks) const
{
    const bool has_group = entry.group < GroupNum;
    if (index < DataBlknum)
        return has_group && entry.block < device_blocks;
    return index < RvdBlkStartAddr || !has_group || entry.block < device_blocks;
}
