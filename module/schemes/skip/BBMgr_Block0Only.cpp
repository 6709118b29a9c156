// Programs image block 0 alone, for targets that write the rest of the flash themselves.
//
// The last block keeps the job's selection, and there is no reserve for skipping: with that block
// selected, a part with any bad block ends the job with error 40.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/Registration.h"
#include "platform/console.h"

#include <algorithm>

class BBMgr_Block0OnlyType final : public BBMgr_Skip {
public:
    explicit BBMgr_Block0OnlyType(const BB_SCHEME_PARAMS& params)
        : BBMgr_Skip(params, FailedParts::RUN_OUT_UNNOTICED)
    {
        dbgprintf("BBMgr_Block0OnlyType: construct\n");
    }
    ~BBMgr_Block0OnlyType() override { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        Select(0);
        Deselect(1, m_dev_blocks - 2);
        CommitSelection();
    }

    uint32_t NumBlocksProgGet() override { return CommonBlocks(); }
};

REGISTER_BB_SCHEME(209, "Block 0 Only", "BBMgr_Block0Only", BBMgr_Block0OnlyType);
