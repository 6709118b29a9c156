// Skips bad blocks, and leaves pages 2 to 5, 126 and 127 of image block 0 unprogrammed.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/MlcScheme.h"
#include "platform/console.h"

class BBMgr_Skip_MLC final : public MlcScheme {
public:
    explicit BBMgr_Skip_MLC(const BB_SCHEME_PARAMS& params)
        : MlcScheme(params, {.first = 2, .last = 5})
    {}
    ~BBMgr_Skip_MLC() override { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }
};

REGISTER_BB_SCHEME(98, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC", BBMgr_Skip_MLC);
