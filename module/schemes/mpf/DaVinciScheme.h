// The core of the DaVinci and MECC schemes: partitions without a block in common, maps that start
// as the identity, and a report of both in the event log.
//
// Settings: "QMP Partition n Start", "... End" and "... Length" for n = 1 to 16, all required;
// those of MarkTable::AddSettings; "Debug Messages in Eventlog", which is 1 by default here.
#pragma once

#include "module/bbm/PartitionScheme.h"

class DaVinciScheme : public PartitionScheme {
public:
    explicit DaVinciScheme(const BB_SCHEME_PARAMS& params);

    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }

protected:
    // Reads the debug level, and posts it with the build time and the scheme's own setting.
    void PostBanner(const char* format, uint32_t setting);

    PartitionTable ReadPartitions() override;
    void SelectBlocks() override;
    MarkTable BuildMarkTable() override;
    void MapBlocks() override;

    // Checks the budget, and skips the bad blocks.
    virtual void MapPartition(uint32_t socket, uint32_t index);
    // The report's line on where the image block with a bad block's number goes.
    virtual void PrintMappedBlock(uint32_t socket, uint32_t block) const;

private:
    void PrintMappedBlocks(uint32_t socket) const;
};
