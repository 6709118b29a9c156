// Skips bad blocks, and leaves pages 4 to 9, 126 and 127 of image block 0 unprogrammed.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/MlcScheme.h"
#include "platform/console.h"

class BBMgr_Skip_MLC5 final : public MlcScheme {
public:
    explicit BBMgr_Skip_MLC5(const BB_SCHEME_PARAMS& params)
        : MlcScheme(params, {.first = 4, .last = 9})
    {}
    ~BBMgr_Skip_MLC5() override { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }
};

REGISTER_BB_SCHEME(186, "Skip bad blocks MLC5", "BBMgr_Skip_MLC5", BBMgr_Skip_MLC5);
