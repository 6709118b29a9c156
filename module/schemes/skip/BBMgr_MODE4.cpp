// The Techsonic table with a count of one byte, and a list that starts at an odd byte. The job
// itself must select the table's block.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/TechsonicScheme.h"
#include "platform/console.h"

class BBMgr_MODE4 final : public TechsonicScheme {
public:
    explicit BBMgr_MODE4(const BB_SCHEME_PARAMS& params)
        : TechsonicScheme(params,
                          {.magic = "NAND128MMODE4", .count_max = UINT8_MAX, .list_offset = 19})
    {}
    ~BBMgr_MODE4() override { dbgprintf("BBMgr_MODE4: dtor\n"); }
};

REGISTER_BB_SCHEME(53, "Techsonic Mode4 style", "BBMgr_MODE4", BBMgr_MODE4);
