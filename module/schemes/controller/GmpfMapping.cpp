// How the generic multi-partition schemes place the blocks on each part after a scan, and report
// it.
#include "module/schemes/controller/GmpfScheme.h"

namespace {

// A scan rebuilds the block map socket by socket: it starts as the identity, the ordinary
// partitions step over their bad blocks, and the tables are placed last. Bad blocks beyond a
// reserve fail the socket. Once the maps are logged, a second pass finds blocks left on a bad home
// or sharing one, and either takes the place from a blank block or fails the socket.
constexpr uint16_t TABLE_AREA_FAILURE = 0x4444;

} // namespace

bool GmpfScheme::BadBlocksReadNotify()
{
    if (BBMgr_Qualcomm::BadBlocksReadNotify())
        return true;
    MapBlocks();
    // Logged before the settling below, which can replace a home by NO_BLOCK; the log thus shows
    // where the bad blocks were first sent.
    PrintMaps();
    for (const uint32_t socket : SOCKETS) {
        if (IsActive(socket))
            SettleDisplacedBlocks(socket);
    }
    CheckOwnBlocks();
    return false;
}

void GmpfScheme::MapBlocks()
{
    for (const uint32_t socket : SOCKETS) {
        m_block_map.SetIdentity(socket);
        for (uint32_t index = 0; index < OrdinaryPartitions(); ++index) {
            CheckReserve(socket, index);
            MapPartition(socket, index);
        }
        if (HasTableArea())
            CheckTableAreaReserve(socket);
        PlaceTables(socket);
    }
}

void GmpfScheme::CheckReserve(uint32_t socket, uint32_t index)
{
    const Partition& partition = m_partitions[index];
    // A Length equal to or above the size leaves a reserve of 0, so one bad block fails the
    // socket.
    const uint32_t reserve = partition.length < partition.Size() ? partition.Reserve() : 0;
    if (m_partitions.CountBadBlocks(socket, index) > reserve)
        FailSocket(socket, Text(m_style.shortage, index, Shown(socket)));
}

void GmpfScheme::CheckTableAreaReserve(uint32_t socket)
{
    CheckReserve(socket, TableAreaIndex());
}

// Reserve blocks that would be pushed past the device stay where they are: Read asks for them.
void GmpfScheme::MapPartition(uint32_t socket, uint32_t index)
{
    const Partition& partition = m_partitions[index];
    Assert(partition.end < m_dev_blocks, m_style.end_assertion);
    m_partitions.MapSkipping(m_block_map, socket, index);
    for (uint32_t block = partition.start; block <= partition.end; ++block) {
        if (m_block_map.Get(socket, block) >= m_dev_blocks)
            m_block_map.Set(socket, block, block);
    }
}

// Each search starts below the home just found, so the two blocks cannot share one. If 1023 is bad
// and top, and the blocks below are good, 1023 goes to 1022 and 1022 to 1021. A failed second
// search leaves the first mapping in place.
bool GmpfScheme::PlacePairInTopBlocks(uint32_t socket, uint32_t top)
{
    uint32_t home = top + 1;
    for (const uint32_t block : {top, top - 1}) {
        home = GoodBlockBelow(socket, home, top + 1 - TOP_BLOCKS);
        if (home == NO_BLOCK)
            return false;
        m_block_map.Set(socket, block, home);
    }
    return true;
}

bool GmpfScheme::PlaceMainTableBelowEnd(uint32_t socket)
{
    const uint32_t home = GoodBlockBelow(socket, TableArea().end + 1);
    if (TableArea().Size() == 1 || home == NO_BLOCK) {
        FailForTables(socket);
        return false;
    }
    m_block_map.Set(socket, MainTableBlock(), home);
    if (home != MainTableBlock())
        Log("Mapped socket: %d  BB/PP-table blocks to: %d ", Shown(socket), home);
    return true;
}

void GmpfScheme::FailForTables(uint32_t socket)
{
    const uint32_t bad = m_partitions.CountBadBlocks(socket, TableAreaIndex());
    // The address field of this failure carries the number of bad blocks, not a block number.
    FailSocket(socket, Text(m_style.too_many_bad, bad, TableAreaIndex(), Shown(socket)),
               {.address = bad, .data = TABLE_AREA_FAILURE});
}

// The table area's other blocks make no room for a table that moves, nor avoid bad blocks. Those
// that are blank give up their place, or verify would look for erased pages there. So does a blank
// pre-programmed block, which beyond the image is written even if it is not selected.
void GmpfScheme::SettleDisplacedBlocks(uint32_t socket)
{
    for (const BadBlkTable& entry : BadBlocks(socket)) {
        const uint32_t block = entry.bad_block;
        const bool written = IsProgrammed(block) || (IsPreProgrammed(block) && IsProgramJob());
        if (written && m_block_map.Get(socket, block) == block && !CarriesData(block))
            m_block_map.Set(socket, block, NO_BLOCK);
    }

    const uint32_t first = HasTableArea() ? TableArea().start : m_dev_blocks;
    for (uint32_t moved = std::min(first, MirrorBlock()); moved < m_dev_blocks; ++moved) {
        const uint32_t home = m_block_map.Get(socket, moved);
        // Tables look for a home downwards, so only a home below the block itself can belong to
        // another.
        if (home >= moved || !IsProgrammed(moved))
            continue;
        for (uint32_t other = 0; other < moved; ++other) {
            if (m_block_map.Get(socket, other) == home && IsProgrammed(other))
                SettleSharedBlock(socket, moved, other);
        }
    }
}

// A blank moved block yields first, then a blank other one. If 1023 carries data and moved to
// 1018, where 1018 itself is blank, 1018 gets NO_BLOCK. Two blocks with data fail the socket in a
// program job; other jobs keep both mappings.
void GmpfScheme::SettleSharedBlock(uint32_t socket, uint32_t moved, uint32_t other)
{
    if (!CarriesData(moved))
        m_block_map.Set(socket, moved, NO_BLOCK);
    else if (!CarriesData(other))
        m_block_map.Set(socket, other, NO_BLOCK);
    else if (IsProgramJob() && !HasFailed(socket))
        FailForTables(socket);
}

bool GmpfScheme::CarriesData(uint32_t block) const
{
    // A generated table counts even where the image is blank, since the scheme fills its page.
    return IsGeneratedTable(block) || HasImageData(block);
}

void GmpfScheme::PrintMaps() const
{
    m_partitions.PrintPartitionTables();
    PrintBlockMaps(true);
}

void GmpfScheme::PrintBlockMaps(bool says_not_used) const
{
    for (const uint32_t socket : SOCKETS_AS_SHOWN)
        PrintMappedBlocks(socket, says_not_used);
}

// Only bad blocks are listed; a good block that was shifted is not.
void GmpfScheme::PrintMappedBlocks(uint32_t socket, bool says_not_used) const
{
    for (const BadBlkTable& entry : BadBlocks(socket)) {
        const uint32_t block = entry.bad_block;
        const uint32_t home = m_block_map.Get(socket, block);
        if (home == block && says_not_used)
            Log("SKT:%d, Blocks mapped %d --> Not used", Shown(socket), block);
        else
            Log("SKT:%d, Blocks mapped %d --> %d", Shown(socket), block, home);
    }
}
