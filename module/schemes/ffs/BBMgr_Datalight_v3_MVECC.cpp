// FlashFX Pro 3.0 behind a Marvell controller: the layout of SequentialBmpScheme.h, with the
// controller's six code bytes for each sector of a block map page from spare byte 40 on. There are
// no settings.
#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/ffs/SequentialBmpScheme.h"
#include "platform/console.h"

namespace {

constexpr uint32_t CODES_AT = 40;
constexpr uint32_t CODE_BYTES = 6;

class BBMgrDatalight_v3MVECC final : public SequentialBmpScheme {
public:
    using SequentialBmpScheme::SequentialBmpScheme;

    ~BBMgrDatalight_v3MVECC() override { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

    void Initialize() override
    {
        Require(CODES_AT + Sectors() * CODE_BYTES <= m_spare_sz_bytes,
                "Spare area is too small for the ECC.", ALG_ERROR_INCOMPATIBLE);
        SequentialBmpScheme::Initialize();
    }

private:
    uint32_t Sectors() const { return MainBytes() / ecc::SECTOR_BYTES; }

    void FinishBmpPage(Bytes page) const override
    {
        for (uint32_t sector = 0; sector < Sectors(); ++sector) {
            auto code = ecc::ECC_Monahans_6BYTE(&page[sector * ecc::SECTOR_BYTES], WordBytes());
            SwapIfWideBus(code);
            PutBytes(page, MainBytes() + CODES_AT + sector * CODE_BYTES, code);
        }
    }
};

} // namespace

REGISTER_BB_SCHEME(142, "FlashFX Pro 3.0 with MarvelECC", "BBMgr_Datalight_v3_MVECC",
                   BBMgrDatalight_v3MVECC);
