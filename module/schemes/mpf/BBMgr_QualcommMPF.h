// For Qualcomm boot loaders, which find each partition at its fixed first block and skip the bad
// blocks inside it. No table is written and no page generated.
//
// Settings: "QMP Partition n Start", "... End" and "... Length" for n = 1 to 16, all required;
// the mark settings of MarkTable::AddSettings.
#pragma once

#include "module/bbm/PartitionScheme.h"

class BBMgr_QualcommMPF : public PartitionScheme {
public:
    explicit BBMgr_QualcommMPF(const BB_SCHEME_PARAMS& params);
};
