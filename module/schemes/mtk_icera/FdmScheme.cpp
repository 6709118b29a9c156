// The FDM schemes' checks of a layout, and their placing of code and of FDM 4.x regions.
#include "module/schemes/mtk_icera/FdmScheme.h"

#include "platform/console.h"

#include <algorithm>

namespace {

constexpr uint32_t REGION_DATA_BLOCKS = 244; // less the region's bad blocks

} // namespace

void FdmScheme::Trace(const char* format, ...) const
{
    if (!m_style.traces)
        return;
    Text line;
    va_list arguments;
    va_start(arguments, format);
    line.AppendV(format, arguments);
    va_end(arguments);
    dbgprintf("%s", line.c_str());
}

void FdmScheme::SwapBuff(Bytes bytes) const
{
    if (m_style.swaps_words)
        SwapIfWideBus(bytes);
}

uint32_t FdmScheme::ReadTableWord(uint64_t offset) const
{
    uint8_t word[WORD_BYTES] = {};
    ReadImage(offset, word);
    SwapBuff(word);
    return GetLe32(word, 0);
}

uint32_t FdmScheme::NumBlocksProgGet()
{
    return m_dev_blocks - std::min(m_blk_bad_max, m_dev_blocks);
}

// Read translates the blocks that are not programmed too, so each needs some device block.
void FdmScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    m_blk_map.Translate(block, phys);
    for (const uint32_t socket : SOCKETS) {
        if (phys[socket] == NO_BLOCK && m_parks_unmapped) {
            phys[socket] = m_dev_blocks - 1;
            TraceUnmapped(block, socket);
        }
    }
}

void FdmScheme::CheckStart(const Partition& partition) const
{
    Require(!partition.IsUsed() || partition.start <= m_dev_blocks, EXCEEDS_DEVICE);
}

void FdmScheme::CheckFitsDevice(const Partition& partition) const
{
    if (partition.IsUsed()) {
        Require(partition.start < m_dev_blocks && partition.size <= m_dev_blocks - partition.start,
                EXCEEDS_DEVICE);
    }
}

void FdmScheme::CheckRegions()
{
    const uint64_t regions = m_region_num;
    Require(m_FS_Start_P + regions * REGION_BLOCKS <= m_dev_blocks, EXCEEDS_DEVICE);
    Require(m_logical_blk_num <= regions * REGION_DATA_BLOCKS,
            "More logical blocks than the FS regions can hold.");

    // The pattern blocks come last, and programming would stop short of them without a word.
    const uint32_t reach = IsProgramJob() && regions != 0 ? NumBlocksProgGet() : m_dev_blocks;
    Require(regions + m_FS_Start_L + m_logical_blk_num <= reach, EXCEEDS_DEVICE);
}

void FdmScheme::AllocateMaps()
{
    m_blk_map = BlockMap(*this);
    m_page_buf = SocketPages(*this);
    if (m_region_num != 0)
        m_capacity = Allocate<int32_t>(m_region_num);
}

void FdmScheme::DeselectBetween(uint32_t first, uint32_t end) const
{
    if (first < end)
        Deselect(first, end - first);
}

// The difference may wrap: FDM 5.0 has far more than 244 blocks to a region, and so no limit here.
void FdmScheme::CheckFileSystemLimit()
{
    const uint32_t allowed = REGION_DATA_BLOCKS * m_region_num - m_logical_blk_num;
    const uint64_t end = m_FS_Start_P + uint64_t{m_region_num} * REGION_BLOCKS;
    for (const uint32_t socket : SOCKETS) {
        const auto found = static_cast<uint32_t>(
            std::ranges::count_if(BadBlocks(socket), [&](const BadBlkTable& entry) {
                return entry.bad_block >= m_FS_Start_P && entry.bad_block < end;
            }));
        if (found > allowed) {
            FailSocket(
                socket,
                Text("Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                     found, Shown(socket), allowed));
        }
    }
}

void FdmScheme::StartMapping(uint32_t socket)
{
    m_blk_map.Fill(socket);
    m_last_code_block.reset();
}

void FdmScheme::MapCode(uint32_t socket, uint32_t first, uint32_t end, uint32_t first_phys)
{
    if (first < end)
        m_last_code_block = m_blk_map.SetSkipping(socket, first, end - first, first_phys) - 1;
}

uint32_t FdmScheme::FirstWithBudget(uint32_t first, uint32_t end) const
{
    for (uint32_t i = first; i < end; ++i) {
        if (m_partitions[i].IsUsed() && m_partitions[i].max_blocks != 0)
            return i;
    }
    return end;
}

// At most the device's size, where nothing finds a home.
uint32_t FdmScheme::BlockAfter(uint32_t socket, const Partition& partition) const
{
    const uint64_t block =
        partition.max_blocks != 0
            ? uint64_t{m_blk_map.Get(socket, partition.start)} + partition.max_blocks
            : uint64_t{m_blk_map.Get(socket, partition.End() - 1)} + 1;
    return static_cast<uint32_t>(std::min<uint64_t>(block, m_dev_blocks));
}

void FdmScheme::PlaceByBudget(uint32_t socket, uint32_t first, uint32_t end)
{
    const Partition* previous = nullptr;
    for (uint32_t i = 0; i < end; ++i) {
        const Partition& partition = m_partitions[i];
        if (!partition.IsUsed())
            continue;
        if (i >= first) {
            MapCode(socket, partition.start, partition.End(),
                    previous != nullptr ? BlockAfter(socket, *previous) : 0);
        }
        previous = &partition;
    }
}

uint32_t FdmScheme::BadBlocksInRegion(uint32_t socket, uint32_t region) const
{
    return CountBadBlocks(socket, RegionStart(region), RegionStart(region + 1) - 1);
}

void FdmScheme::SumCapacities(uint32_t socket)
{
    int32_t capacity = 0;
    for (uint32_t region = 0; region < m_region_num; ++region) {
        const uint32_t bad = BadBlocksInRegion(socket, region);
        capacity += static_cast<int32_t>(REGION_DATA_BLOCKS - bad);
        m_capacity[region] = capacity;
        Trace("m_BadBlksInRegion[%d][%d] = %d\n", socket, region, bad);
        TraceRegion(region, capacity, RegionStart(region));
    }
}

void FdmScheme::MapPatternBlock(uint32_t socket, uint32_t region, PatternFor kind)
{
    const uint32_t phys = SkipBadBlocks(socket, RegionStart(region), RegionStart(region));
    m_blk_map.Set(socket, PatternBlock(region), phys);
    TracePatternBlock(kind, region, phys);
}

// A position only chooses the region. Within it the blocks follow each other without gaps.
void FdmScheme::MapRegions(uint32_t socket, uint64_t position_table)
{
    SumCapacities(socket);
    uint32_t next_region = 0;
    uint32_t taken = 0;
    for (uint32_t logical = 0; logical < m_logical_blk_num; ++logical) {
        const int64_t position = ReadTableWord(position_table + logical * WORD_BYTES);
        const auto region = static_cast<uint32_t>(std::ranges::count_if(
            m_capacity, [&](int32_t capacity) { return capacity <= position; }));
        if (region == m_region_num) {
            FailOnce(socket, Text("Logical block %d lies beyond the FS area on DUT%d \n", logical,
                                  Shown(socket)));
            return;
        }
        if (region >= next_region) {
            while (next_region < region)
                MapPatternBlock(socket, next_region++, PatternFor::GAP);
            MapPatternBlock(socket, region, PatternFor::DATA);
            taken = 0;
        }
        next_region = region + 1;
        const uint32_t start = RegionStart(region);
        m_blk_map.Set(socket, m_FS_Start_L + logical,
                      SkipBadBlocks(socket, start + ++taken, start));
    }
    while (next_region < m_region_num)
        MapPatternBlock(socket, next_region++, PatternFor::TAIL);
}

// The last block is no home for data, even when only one block is parked there.
bool FdmScheme::CheckMaps()
{
    if (NoSocketLeft())
        return true;

    struct NoParking {
        bool& parks;
        ~NoParking() { parks = true; }
    } const no_parking{m_parks_unmapped = false};
    CheckOwnBlocks();
    return NoSocketLeft();
}
