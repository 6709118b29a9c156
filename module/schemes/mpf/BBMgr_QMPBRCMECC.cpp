// The Qualcomm partition scheme for Broadcom targets. Despite its name it computes no code: the
// image must bring it in its spare areas.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_QualcommMPF.h"
#include "platform/console.h"

namespace {

class BBMgr_QMP_BRCM_ECC final : public BBMgr_QualcommMPF {
public:
    explicit BBMgr_QMP_BRCM_ECC(const BB_SCHEME_PARAMS& params) : BBMgr_QualcommMPF(params)
    {
        dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
    }

    ~BBMgr_QMP_BRCM_ECC() override { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
        BBMgr_QualcommMPF::Initialize();
    }
};

} // namespace

REGISTER_BB_SCHEME(231, "QMP with BRCM ECC", "BBMgr_QMPBRCMECC", BBMgr_QMP_BRCM_ECC);
