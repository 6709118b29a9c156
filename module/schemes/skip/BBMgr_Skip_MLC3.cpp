// Skips bad blocks, and does not program blank pages: a multi-level-cell page can be programmed
// only once, and the target may want to. Verify still compares them with the erased part.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SkipScheme.h"
#include "platform/console.h"

class BBMgr_Skip_MLC3 final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_Skip_MLC3() override { dbgprintf("BBMgr_Skip_MLC3: dtor\n"); }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        SkipScheme::PageDataGet(block, page, mode, data, window);
        if (*m_flashapi_p->CurrentOpGet() != CURRENT_OP_PROGRAM || !IsBlank({data[0], PageBytes()}))
            return;
        HandOutToAll(nullptr, mode, data);
        dbgprintf("Page Skip on Blk = %d, Page = %d\n", block, page);
    }
};

REGISTER_BB_SCHEME(139, "Skip bad blocks MLC3", "BBMgr_Skip_MLC3", BBMgr_Skip_MLC3);
