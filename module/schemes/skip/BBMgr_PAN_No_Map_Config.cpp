// The PAN boot storage area, with a budget for the bad blocks inside the area alone.
//
// Setting: "# of Allowable Bad Blocks in Boot Area", by default the size of the pool. With more, a
// part that exhausts the pool ends the job with error 40.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/PanScheme.h"
#include "platform/console.h"

class BBMgrPAN_No_Map_Config final : public PanScheme {
public:
    using PanScheme::PanScheme;
    ~BBMgrPAN_No_Map_Config() override { dbgprintf("BBMgrPAN_No_Map_Config: dtor\n"); }

    void Initialize() override
    {
        PanScheme::Initialize();
        m_boot_bad_allowed = Setting("# of Allowable Bad Blocks in Boot Area", m_reserve_blocks);
    }

private:
    void CheckBudget(uint32_t socket) override
    {
        const uint32_t bad = CountBadBlocks(socket, 0, m_boot_blocks - 1);
        if (bad > m_boot_bad_allowed)
            FailSocket(socket,
                       Text("Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                            Shown(socket), bad));
    }

    uint32_t m_boot_bad_allowed = 0;
};

REGISTER_BB_SCHEME(169, "PAN No Map Config style", "BBMgr_PAN_No_Map_Config",
                   BBMgrPAN_No_Map_Config);
