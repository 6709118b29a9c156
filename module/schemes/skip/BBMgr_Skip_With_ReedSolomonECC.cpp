// Skips bad blocks, for images that bring their own Reed-Solomon codes: none is computed here.
//
// It takes one image block more than the other skip schemes. A part with all the bad blocks allowed
// has no room for that one, and ends the job with error 40 if it is selected.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/Registration.h"
#include "platform/console.h"

class BBMgr_Skip_With_ReedSolomonECC final : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_With_ReedSolomonECC(const BB_SCHEME_PARAMS& params)
        : BBMgr_Skip(params, FailedParts::RUN_OUT_UNNOTICED)
    {}
    ~BBMgr_Skip_With_ReedSolomonECC() override
    {
        dbgprintf("BBMgr_Skip_With_ReedSolomonECC: dtor\n");
    }

    uint32_t NumBlocksProgGet() override { return BBMgr_Skip::NumBlocksProgGet() + 1; }

    bool BadBlocksReadNotify() override
    {
        const bool none_left = BBMgr_Skip::BadBlocksReadNotify();
        dbgprintf("m_bSetBBTable = %d\n", 1);
        return none_left;
    }
};

REGISTER_BB_SCHEME(242, "Skip With ReedSolomonECC", "BBMgr_Skip_With_ReedSolomonECC",
                   BBMgr_Skip_With_ReedSolomonECC);
