// The PAN boot storage area. The whole part may have no more bad blocks than the pool has blocks,
// although those behind the area take none of them.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/PanScheme.h"
#include "platform/console.h"

class BBMgrPAN_No_Map final : public PanScheme {
public:
    using PanScheme::PanScheme;
    ~BBMgrPAN_No_Map() override { dbgprintf("BBMgrPAN_No_Map: dtor\n"); }

private:
    void CheckBudget(uint32_t socket) override
    {
        const uint32_t bad = m_bb_listed[socket];
        if (bad > m_reserve_blocks)
            FailSocket(socket,
                       Text("Too many bad blocks in SKT%d (%d bad blks)", Shown(socket), bad));
    }
};

REGISTER_BB_SCHEME(127, "PAN No Map style", "BBMgr_PAN_No_Map", BBMgrPAN_No_Map);
