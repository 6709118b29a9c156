// FlashFX Pro 3.0 behind a Marvell controller: the layout of SequentialBmpScheme.h, with the
// controller's six code bytes for each sector of a block map page from spare byte 40 on. There are
// no settings.
#include "module/bbm/ControllerCodes.h"
#include "module/bbm/Registration.h"
#include "module/schemes/ffs/SequentialBmpScheme.h"
#include "platform/console.h"

namespace {

class BBMgrDatalight_v3MVECC final : public SequentialBmpScheme {
public:
    using SequentialBmpScheme::SequentialBmpScheme;

    ~BBMgrDatalight_v3MVECC() override { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

    void Initialize() override
    {
        Require(MonahansCodeOffset(Sectors()) <= m_spare_sz_bytes,
                "Spare area is too small for the ECC.", ALG_ERROR_INCOMPATIBLE);
        SequentialBmpScheme::Initialize();
    }

private:
    void FinishBmpPage(Bytes page) const override { PutMonahansCodes(*this, page); }
};

} // namespace

REGISTER_BB_SCHEME(142, "FlashFX Pro 3.0 with MarvelECC", "BBMgr_Datalight_v3_MVECC",
                   BBMgrDatalight_v3MVECC);
