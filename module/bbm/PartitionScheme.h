// The core of the schemes that lay the image out over partitions (see PartitionTable.h). On each
// socket a partition's data goes to its good blocks in order; a socket fails when a partition has
// more bad blocks than reserve. Blocks without partition data are erased but never programmed.
//
// A variant passes a Style, and overrides the steps that it does otherwise. A scheme of another
// shape uses a PartitionTable and a BlockMap directly.
#pragma once

#include "module/bbm/BBMgr_Qualcomm.h"
#include "module/bbm/MarkTable.h"
#include "module/bbm/PartitionTable.h"

class PartitionScheme : public BBMgr_Qualcomm {
public:
    struct Style {
        uint32_t count = 16;
        PartitionNames names = {};
        PartitionRules rules = {};
        const char* shortage = PartitionTable::SHORTAGE_ON_SKT;
        uint32_t largest_main_bytes = MarkTable::LARGEST_MAIN_BYTES;
        bool offers_mark_table = true;   // false: its settings are checked, and then ignored
        const char* dtor_line = nullptr; // for the debug console
    };

    // The style is kept by reference: make it a constant.
    PartitionScheme(const BB_SCHEME_PARAMS& params, const Style& style, uint32_t bbmark_offset = 0)
        : BBMgr_Qualcomm(params, bbmark_offset), m_style(style)
    {}
    PartitionScheme(const BB_SCHEME_PARAMS&, Style&&, uint32_t = 0) = delete;
    ~PartitionScheme() override;

    void Initialize() override;
    // A partition's shortage fails its socket, but only the base rules end the power-up.
    bool BadBlocksReadNotify() override;

    // NO_BLOCK outside the partitions.
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

    int HasSpecialBBmark() override { return m_BBMarkArray.data() != nullptr; }
    uint16_t* GetSpecialBBmark() override { return m_BBMarkArray.data(); }

    bool IsPartitionUsed(uint32_t index) const { return m_partitions[index].IsUsed(); }

protected:
    // Initialize's steps, in order. The table is checked before any block is selected.
    virtual PartitionTable ReadPartitions();
    virtual void SelectBlocks() { m_partitions.DeselectGaps(); }
    virtual MarkTable BuildMarkTable(); // an empty one leaves the scan its own test

    // After each scan that leaves a socket. The own-block check follows, so a scheme that
    // generates pages builds them here too.
    virtual void MapBlocks();

    // A setting that the job has is also printed on the debug console, with the line.
    std::optional<uint32_t> FindPrinted(const char* name, const char* line) const;

    const Style& m_style;
    PartitionTable m_partitions;
    BlockMap m_dwBlockMap;
    MarkTable m_BBMarkArray;
};
