// The Techsonic table with a count of 16 bits. The last block served is always selected: the table
// or, with an offset, the image's last block.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/TechsonicScheme.h"
#include "platform/console.h"

class BBMgr_MODE5 final : public TechsonicScheme {
public:
    explicit BBMgr_MODE5(const BB_SCHEME_PARAMS& params)
        : TechsonicScheme(params,
                          {.magic = "NAND002GMODE5", .count_max = UINT16_MAX, .list_offset = 20})
    {}
    ~BBMgr_MODE5() override { dbgprintf("BBMgr_MODE5: dtor\n"); }

    void Initialize() override
    {
        TechsonicScheme::Initialize();
        for (const SECTOR_KIND_E kind : {SECTOR_PROGRAM, SECTOR_ERASE})
            Select(NumBlocksProgGet() - 1, 1, kind);
        CommitSelection();
    }
};

REGISTER_BB_SCHEME(72, "Techsonic Mode5 style", "BBMgr_MODE5", BBMgr_MODE5);
