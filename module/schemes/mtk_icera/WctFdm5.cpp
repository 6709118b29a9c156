// FDM 5.0 in the WCT schemes: code through the image's map table, the file system by its regions.
#include "module/schemes/mtk_icera/WctScheme.h"

#include "module/schemes/mtk_icera/ImageReach.h"

#include <algorithm>

namespace {

constexpr const char* BAD_REGION = "Image Error: Invalid FS region.";

} // namespace

// Mode 1 keeps its file systems as partitions, right behind the code partitions in the same array.
// The other modes have one area from the settings, returned as a list of one even when unused,
// which is why CheckFSData and ForEachRegion test IsUsed.
std::span<const FdmScheme::Partition> WctScheme::Disks() const
{
    if (Mode() == EX_HEADER)
        return {m_partitions + m_num_code_partitions, m_num_fs_partitions};
    return {&m_fs_area, 1};
}

template <typename Visit>
void WctScheme::ForEachRegion(const Partition& disk, Visit visit) const
{
    if (!disk.IsUsed())
        return;
    // The test uses the distance from the disk's start, since start + size could overflow 32 bits.
    // With start 100 and size 50, a region ending at 130 leads to another read at 130, and one
    // ending at 150 or beyond ends the walk.
    for (uint32_t block = disk.start; block - disk.start < disk.size;) {
        const Fdm5Region region = ReadRegion(block);
        visit(region);
        block = region.End(MAP_BLOCKS);
    }
}

Fdm5Region WctScheme::ReadRegion(uint32_t block) const
{
    uint8_t header[Fdm5Region::HEADER_BYTES] = {};
    ReadImage(ImageOffset(block), header);
    SwapBuff(header);
    const Fdm5Region region = Fdm5Region::Parse(block, header);
    Require(region.IsSound(MAP_BLOCKS, m_dev_blocks), BAD_REGION);
    return region;
}

// One table holds both kinds of entry: MapRegion takes data blocks from index 0 on and lets the
// replacements start at RvdBlkStartAddr.
Fdm5Entry WctScheme::ReadEntry(const Fdm5Region& region, uint32_t index) const
{
    const Fdm5Entry entry = Fdm5Entry::Parse(
        ReadTableWord(ImageOffset(region.first_block) + Fdm5Region::EntryOffset(index)));
    Require(region.IsSoundEntry(index, entry, m_dev_blocks), BAD_REGION);
    return entry;
}

// Reading a header or an entry checks it.
void WctScheme::CheckFSData()
{
    for (const Partition& disk : Disks()) {
        if (!disk.IsUsed())
            continue;
        Require(uint64_t{disk.start} + disk.size <= m_dev_blocks, EXCEEDS_DEVICE);
        ForEachRegion(disk, [&](const Fdm5Region& region) {
            for (uint32_t index = 0; index < region.PhysicalBlkNum; ++index)
                ReadEntry(region, index);
            Require(!IsProgramJob() ||
                        IsWithinReach(*this, region.MapBlock(), region.End(MAP_BLOCKS)),
                    EXCEEDS_DEVICE);
            // MakeFSData sizes its tables by this count, so the check has to run before it.
            ++m_region_num;
        });
    }
    // In mode 1 this replaces the device size that ReadExHeaderSettings set. GeneratePage and
    // SelectCodeBlocks take this block as the end of the code, so it must be known before blocks
    // are selected. Without a used disk the value stays as it was.
    if (const auto first = std::ranges::find_if(Disks(), &Partition::IsUsed);
        first != Disks().end())
        m_FS_Start_L = first->start;
}

void WctScheme::MakeFSData()
{
    Trace("Make MakeFSData\n");
    Trace("BBMgr_MTK_WCT: MakeFSData\n");
    m_logical_remap_blk = Allocate<MappingTable>(std::max(m_region_num, 1u));
    m_next_reserve = Allocate<uint32_t>(Fdm5Entry::MAX_GROUPS);
    // Each socket owns m_blk_bad_max consecutive records: with a limit of 20, those of socket 2
    // start at record 40. The lower bound of 1 keeps the allocation from being empty.
    m_dwReMapIndex = Allocate<RemapRecord>(uint64_t{std::max(m_blk_bad_max, 1u)} * MAX_SOCKET_NUM);

    uint32_t regions = 0;
    TraceDisks();
    for (const Partition& disk : Disks()) {
        TraceDisk(disk);
        ForEachRegion(disk, [&](const Fdm5Region& region) {
            Deselect(region.first_block, region.headBlks);
            CommitSelection();
            Select(region.MapBlock());
            CommitSelection();
            Trace("logical_blk_idx = %d \n", region.End(MAP_BLOCKS) - disk.start);
            // The regions are read anew here. The guard keeps a walk that finds more of them than
            // CheckFSData counted from writing past the table.
            Require(regions < m_region_num, BAD_REGION);
            m_logical_remap_blk[regions++] = {region.MapBlock(), region.mapping_table_size};
        });
    }
    TraceMappingTables();
}

void WctScheme::TraceDisks() const
{
    Trace("disk_loop = %d\n", static_cast<uint32_t>(Disks().size()));
}

void WctScheme::TraceDisk(const Partition& disk) const
{
    Trace("disk_start = %d, disk_num_blks = %d, \n", disk.start, disk.size);
}

void WctScheme::TraceMappingTables() const
{
    Trace("m_region_num = %d \n", m_region_num);
    for (uint32_t region = 0; region < m_region_num; ++region) {
        const MappingTable& table = m_logical_remap_blk[region];
        Trace("region_num = %d \n", region);
        Trace("m_logical_remap_blk[%d].log_blk_num = %d \n", region, table.log_blk_num);
        Trace("m_logical_remap_blk[%d].mapping_table_size = %d \n", region,
              table.mapping_table_size);
    }
}

void WctScheme::FMD5MapBlocks()
{
    Trace("BBMgr_MTK_WCT: FMD5MapBlocks\n");
    for (const uint32_t socket : SOCKETS) {
        StartMapping(socket);
        m_dwMapTableIndex.Fill(socket);
        m_remap_count[socket] = 0;
        if (!MapFdm5Code(socket)) {
            // The image is at fault when even a flawless part does not fit.
            Require(!BadBlocks(socket).empty(), "Image Error: Map table is too short.");
            FailSocket(socket, Text("Code runs past the map table on DUT%d \n", Shown(socket)));
        }
        if (m_fs_exists)
            MapFdm5FileSystem(socket);
    }
}

// Unlike the other tables, and unlike the count before it, this one is addressed in main-area
// bytes. NO_BLOCK outside it.
uint32_t WctScheme::GetBlkDataInFile(uint64_t index) const
{
    if (index >= m_dev_blocks)
        return NO_BLOCK;
    // The + 1 steps over the count word. With the table at 4096, index 0 has address 4100. With
    // 2048 main and 64 spare bytes per page that lies in page 2, so the image is read at 4100 + 2
    // * 64 = 4228.
    const uint64_t address = m_MapTableOffset + (index + 1) * WORD_BYTES;
    uint8_t word[WORD_BYTES] = {};
    ReadImagePadded(address + address / MainBytes() * m_spare_sz_bytes, word);
    SwapBuff(word);
    return GetLe32(word, 0);
}

std::optional<uint32_t> WctScheme::FindInMapTable(uint32_t phys) const
{
    for (uint32_t index = 0; index < m_dev_blocks; ++index) {
        if (GetBlkDataInFile(index) == phys)
            return index;
    }
    return std::nullopt;
}

// False when the map table runs out.
bool WctScheme::MapFdm5Code(uint32_t socket)
{
    const Partition& boot = m_partitions[0];
    MapCode(socket, boot.start, boot.End());
    for (uint32_t block = boot.start; block < boot.End(); ++block)
        Trace("m_dwBlockMap[%d][%d] = %d \n", socket, block, m_blk_map.Get(socket, block));

    // The table is searched for the physical block that partition 0 ended on, because MapCode
    // places that partition without the table. The dereference rests on CheckLayout, which refuses
    // an empty partition 0.
    const std::optional<uint32_t> boot_index = FindInMapTable(*m_last_code_block);
    if (!boot_index)
        return false;
    uint64_t index = *boot_index + 1;
    Trace("remap_idx = %d, m_dwPartitionStartBlock[1] = %d, fs_start_blk = %d \n", *boot_index + 1,
          m_partitions[1].start,
          Mode() == EX_HEADER && !Disks().empty() ? Disks()[0].start : m_FS_Start_L);

    const Partition* previous = &boot;
    for (const Partition& partition : CodePartitions()) {
        if (&partition == &boot || !partition.IsUsed())
            continue;
        // A budget reserves that many table entries, used or not. If the previous partition began
        // at entry 20 with max_blocks 30, this one starts at entry 50. Without a budget it goes on
        // where MapThroughTable left the index.
        if (previous != &boot && previous->max_blocks != 0)
            index = uint64_t{m_dwMapTableIndex.Get(socket, previous->start)} + previous->max_blocks;
        if (previous->End() == m_partitions[PARTITION_AFTER_GAP].start)
            index += GAP_BLOCKS;
        if (!MapThroughTable(socket, partition, index))
            return false;
        CodePartitionMapped(socket, partition);
        previous = &partition;
    }
    return true;
}

// Gives each logical block the next table entry whose physical block is not listed bad. With
// entries 40, 41 and 42 naming blocks 51, 52 and 53, and 52 bad, two logical blocks get 51 and 53,
// and index ends at 43 for the next partition. An entry that names no block of the device counts
// as the end of the table.
bool WctScheme::MapThroughTable(uint32_t socket, const Partition& partition, uint64_t& index)
{
    for (uint32_t block = partition.start; block < partition.End(); ++index) {
        const uint32_t phys = GetBlkDataInFile(index);
        if (phys >= m_dev_blocks)
            return false;
        if (IsListedBad(socket, phys))
            continue;
        m_blk_map.Set(socket, block, phys);
        m_dwMapTableIndex.Set(socket, block++, static_cast<uint32_t>(index));
    }
    return true;
}

void WctScheme::MapFdm5FileSystem(uint32_t socket)
{
    uint32_t index = 0;
    TraceDisks();
    for (const Partition& disk : Disks()) {
        TraceDisk(disk);
        // The index numbers the regions across the disks in the order MakeFSData stored them, so a
        // record's region number finds its mapping table. A region that fails still uses up its
        // number, and the walk goes on.
        ForEachRegion(disk, [&](const Fdm5Region& region) {
            Require(index < m_region_num, BAD_REGION);
            if (!MapRegion({socket, index++, region})) {
                FailSocket(
                    socket,
                    Text("Found too many bad blocks on DUT%d, Can not allocate FS remap block \n",
                         Shown(socket)));
            }
        });
    }

    // Only mode 1 tells the target of its replacements, and a failed part is told nothing.
    if (Mode() != EX_HEADER || HasFailed(socket))
        m_remap_count[socket] = 0;
    for (const RemapRecord& record : RemapRecords(socket))
        Require(FitsMappingTable(record), "Image Error: FS mapping table is too small.");
}

// False when the region's reserve runs out.
bool WctScheme::MapRegion(const RegionWalk& walk)
{
    const Fdm5Region& region = walk.region;
    Trace("Region.GroupNum = %d\n", region.GroupNum);
    Trace("PhysicalBlkNum = %d, DataBlknum = %d\n", region.PhysicalBlkNum, region.DataBlknum);
    Trace("RvdBlkStartLogAddr = %d, RvdBlkStartAddr = %d\n", region.RvdBlkStartLogAddr,
          region.RvdBlkStartAddr);
    Trace("Region.DataBlknum = %d\n", region.DataBlknum);

    // The groups start their search at the first reserve entry, and their cursors move on through
    // the whole region, so a reserve entry is not handed out twice. The map block is placed last
    // because it must stay above group 0's final cursor.
    m_next_reserve.Fill(region.RvdBlkStartAddr);
    for (uint32_t data_index = 0; data_index < region.DataBlknum; ++data_index) {
        const std::optional<uint32_t> phys = PlaceDataBlock(walk, data_index);
        if (!phys)
            return false;
        m_blk_map.Set(walk.socket, region.DataBlock(MAP_BLOCKS) + data_index, *phys);
        // Where there are several disks, in mode 1, the physical start is 0.
        if (data_index == 0 && *phys < m_FS_Start_P)
            FailFileSystemStart(walk.socket, *phys);
    }
    return PlaceMappingBlock(walk);
}

// A replacement that is bad itself gets a record too; the later record wins.
std::optional<uint32_t> WctScheme::PlaceDataBlock(const RegionWalk& walk, uint32_t data_index)
{
    const Fdm5Region& region = walk.region;
    Fdm5Entry entry = ReadEntry(region, data_index);
    const uint32_t group = entry.group;
    uint32_t& next = m_next_reserve[group];
    uint32_t& records = m_remap_count[walk.socket];

    // Say data block 5 is in group 1, GroupNum is 4 and the cursor stands at 40. If entry 41 is
    // the next of group 1, the record gets spare index 41 / 4 = 10 and the cursor moves to 42.
    // Should that block be bad too, entry 45 adds a second record with spare index 11.
    while (IsListedBad(walk.socket, entry.block)) {
        while (next < region.PhysicalBlkNum && ReadEntry(region, next).group != group)
            ++next;
        // The second test keeps the records within the socket's own m_blk_bad_max slots.
        if (next >= region.PhysicalBlkNum || records == m_blk_bad_max)
            return std::nullopt;
        RemapRoom(walk.socket)[records++] = {walk.index, data_index, group, next / region.GroupNum};
        entry = ReadEntry(region, next++);
    }
    return entry.block;
}

// It takes the top good block of group 0, which must lie above the next entry of that reserve.
bool WctScheme::PlaceMappingBlock(const RegionWalk& walk)
{
    const Fdm5Region& region = walk.region;
    const uint32_t next = m_next_reserve[0];
    const auto trace_next = [&](uint32_t index) {
        Trace("remap_idx = %d  RvdBlkIdx[0]  = %d \n", index, next);
    };

    trace_next(region.PhysicalBlkNum - 1);
    // With 48 entries and the cursor at 41 this tries 47 down to 42. The test for 0 comes before
    // the comparison, so a region without entries ends the loop instead of starting from a wrapped
    // index.
    for (uint32_t index = region.PhysicalBlkNum; index-- != 0 && index > next;) {
        const Fdm5Entry entry = ReadEntry(region, index);
        if (IsListedBad(walk.socket, entry.block))
            continue;
        Trace("physical_blk = %d  \n", entry.block * Fdm5Entry::MAX_GROUPS + entry.group);
        if (entry.group == 0) {
            m_blk_map.Set(walk.socket, region.MapBlock(), entry.block);
            Trace("FS map block : m_dwBlockMap[%d][%d] = %d  \n", walk.socket, region.MapBlock(),
                  entry.block);
            return true;
        }
        trace_next(index - 1);
    }
    return false;
}

std::span<WctScheme::RemapRecord> WctScheme::RemapRoom(uint32_t socket) const
{
    return m_dwReMapIndex.span().subspan(socket * m_blk_bad_max, m_blk_bad_max);
}

std::span<const WctScheme::RemapRecord> WctScheme::RemapRecords(uint32_t socket) const
{
    return RemapRoom(socket).first(m_remap_count[socket]);
}
