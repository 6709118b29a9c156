// For boot loaders that find each partition at its fixed first block and skip the bad blocks inside
// it. The partitions may come in any order, with unused ones between them. Their data blocks are
// selected for programming whatever the job had selected. No table is written.
//
// Settings: "QMP Partition n Start", "... End" and "... Length" for n = 1 to 16, all required.
#pragma once

#include "module/bbm/PartitionScheme.h"

class BBMgr_GenericMPF : public PartitionScheme {
public:
    explicit BBMgr_GenericMPF(const BB_SCHEME_PARAMS& params);

    // Large pages keep the scan's own test.
    int HasSpecialBBmark() override;

protected:
    PartitionTable ReadPartitions() override;
    void SelectBlocks() override;
    MarkTable BuildMarkTable() override;
};
