// Partitions given by numbered settings. A partition occupies the blocks Start to End; the first
// Length of them carry image data, and the rest are its reserve for bad blocks. The image has the
// layout of a part without bad blocks, so Start is an image block and a device block alike.
#pragma once

#include "module/bbm/BlockMap.h"

struct Partition {
    static constexpr uint32_t UNUSED = 0xFFFFFFFF;

    uint32_t start = UNUSED;
    uint32_t end = UNUSED; // inclusive
    uint32_t length = 0;

    bool IsUsed() const { return start != UNUSED; }
    uint32_t Size() const { return end - start + 1; }
    uint32_t Reserve() const { return Size() - length; }
    uint32_t DataEnd() const { return start + length; } // exclusive
    bool Holds(uint32_t block) const { return IsUsed() && block >= start && block <= end; }
};

// The formats of the three settings, and the number that the first partition carries in them.
struct PartitionNames {
    const char* start = "QMP Partition %d Start";
    const char* end = "QMP Partition %d End";
    const char* length = "QMP Partition %d Length";
    uint32_t first_number = 1;
};

// What PartitionTable::Check asks beyond Start <= End < device blocks and Length <= size, and the
// messages of its errors.
struct PartitionRules {
    enum ORDER_E {
        ANY_ORDER,
        DATA_APART,   // ascending; a reserve may reach into the next partition
        BLOCKS_APART, // ascending, without a block in common
    };
    enum UNUSED_E {
        UNUSED_LAST,        // the used partitions come first, and there is one at least
        UNUSED_LAST_OR_ALL, // the used partitions come first
        UNUSED_ANYWHERE,
    };

    ORDER_E order = DATA_APART;
    UNUSED_E unused = UNUSED_LAST;
    bool may_be_empty = false;    // End may be Start - 1
    bool may_be_overfull = false; // a Length above the size is a shortage on every socket
    const char* bad_start = "Partition Start address exceeds end address.";
    const char* bad_length = "Partition length exceeds partition size.";
    const char* overlap = "Partition overlap.";
};

// The table lives in the firmware's memory: some targets have 256 partitions.
class PartitionTable {
public:
    static constexpr const char* END_PAST_DEVICE = "Partition End Address exceeds device size.";

    // The line for a partition with too many bad blocks: its index, then the socket's number.
    static constexpr const char* SHORTAGE_ON_SKT = "Not enough blocks in partition %d on SKT %d \n";
    static constexpr const char* SHORTAGE_ON_DUT = "Not enough blocks in partition %d on DUT%d \n";

    PartitionTable() = default;
    // All unused, for a scheme that fills them in itself.
    PartitionTable(BadBlockMgr& scheme, uint32_t count);

    // Every setting is required, for unused partitions too, and every End must be in the device.
    static PartitionTable Read(BadBlockMgr& scheme, uint32_t count, const PartitionNames& = {});
    static Partition ReadOne(const SchemeKit& kit, uint32_t index, const PartitionNames& = {});

    // 553 for a table that cannot give a sound job. What follows relies on it.
    void Check(const PartitionRules& rules = {}) const;

    uint32_t size() const { return m_partitions.size(); }
    Partition* begin() const { return m_partitions.begin(); }
    Partition* end() const { return m_partitions.end(); }
    Partition& operator[](uint32_t index) const;
    // One more than the index of the last used partition.
    uint32_t UsedCount() const;

    // Deselects all but the partitions' data, from the top down, with a commit per partition.
    // Blocks that the job has deselected stay so. Needs ascending partitions and UNUSED_LAST.
    void DeselectGaps() const;
    // The number of blocks that DeselectGaps clears below the partition, or for the first unused
    // one below the device's end.
    uint32_t GapBelow(uint32_t index) const;
    // Deselects the device and selects the partitions' data. The caller commits.
    void SelectOnlyData() const;

    uint32_t CountBadBlocks(uint32_t socket, uint32_t index) const;
    // False, with the socket failed, when the partition has more bad blocks than reserve.
    bool CheckReserve(uint32_t socket, uint32_t index, const char* shortage) const;
    bool CheckReserve(uint32_t socket, uint32_t index, const char* shortage,
                      uint32_t bad_blocks) const;
    // Block Start + j goes to the (j + 1)-th good block from Start, up to block End. The reserve
    // may so be mapped past the partition; it is not programmed.
    void MapSkipping(BlockMap& map, uint32_t socket, uint32_t index) const;
    // A fresh map for the socket: both of the above for every used partition.
    void MapAll(BlockMap& map, uint32_t socket, const char* shortage) const;

    // Posts the used partitions and their bad blocks, for each active socket.
    void PrintPartitionTables() const;

private:
    void PrintPartitionTable(uint32_t socket, uint32_t index) const;
    void CheckOrder(const Partition& previous, const Partition& next, const PartitionRules&) const;
    void DeselectDownwards(uint32_t limit, uint32_t count) const;

    BadBlockMgr* m_scheme_p = nullptr;
    FirmwareBuffer<Partition> m_partitions;
};
