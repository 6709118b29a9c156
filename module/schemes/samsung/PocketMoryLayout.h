// The banks and partitions of a PocketMory part, from the settings "PocketMory N Start", "End",
// "Length" and "Option" for N = 1 to 7. Block numbers count within a bank.
#pragma once

#include "module/bbm/SchemeKit.h"

class PocketMoryLayout {
public:
    enum PartitionIndex : uint32_t {
        SYSTEM,   // 1: its first block must be good
        TOC,      // 2: its first block moves to the first good one
        PAIRED,   // 3: packed into pairs of good blocks
        VFS_LOW,  // 4: bad blocks are replaced
        CONTEXT,  // 5: its first block gets the VFLCxt
        RESERVED, // 6: the replacements
        VFS_HIGH, // 7: as VFS_LOW
        PARTITIONS,
    };

    static constexpr uint32_t NOT_GIVEN = 0xFFFFFFFF;

    struct Partition {
        uint32_t start = 0;
        uint32_t end = 0; // its last block; any but the last partition's may be NOT_GIVEN
        uint32_t length = 0;

        uint32_t DataEnd() const { return start + length; }
        bool Holds(uint32_t block) const { return block >= start && block <= end; }
    };

    // 553 unless the partitions ascend, do not overlap and fit a bank.
    void Read(const SchemeKit& scheme);
    // Leaves the gaps out of programming, and takes block 0 and the contexts' blocks in.
    void SelectBlocks(const SchemeKit& scheme) const;

    const Partition& operator[](PartitionIndex index) const { return m_partitions[index]; }

    uint32_t Banks() const { return m_dwTotBankNum; }
    uint32_t Planes() const { return m_planes; }
    uint32_t BankBlocks() const { return m_bank_blocks; }
    // The bank's first device block, and its first image block.
    uint32_t BankStart(uint32_t bank) const { return bank * m_bank_blocks; }
    uint32_t BankOffset(uint32_t bank) const { return bank * (m_partitions[VFS_HIGH].end + 1); }

private:
    void TakeOptions(uint32_t options);
    bool IsInOrder() const;
    // Whether the scheme reads the partition's end: as the bounds of a budget, of the replacements
    // or of the last partition's pad.
    static bool UsesEnd(PartitionIndex index)
    {
        return index == TOC || index == VFS_LOW || index == RESERVED || index == VFS_HIGH;
    }

    Partition m_partitions[PARTITIONS];
    uint32_t m_dwTotBankNum = 1;
    uint32_t m_planes = 1;
    uint32_t m_bank_blocks = 0;
};
