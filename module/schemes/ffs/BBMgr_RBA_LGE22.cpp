// LGE25 for a target with twice the blocks: the image in 0 to 3951, the table in two blocks of 3952
// to 3967, and the reserve from 3968 on.
#include "module/bbm/Registration.h"
#include "module/schemes/ffs/BBMgr_RBA_LGE25.h"

namespace {

constexpr uint32_t DATA_BLOCKS = 3952;
constexpr uint32_t RBA_START = 3968;

class BBMgrRBALGE22 final : public BBMgrRBALGE25 {
public:
    using BBMgrRBALGE25::BBMgrRBALGE25;

    void Initialize() override { InitializeWith(DATA_BLOCKS, RBA_START); }
};

} // namespace

REGISTER_BB_SCHEME(280, "RBALGE22", "..\\BBMgr_RBA_LGE22", BBMgrRBALGE22);
