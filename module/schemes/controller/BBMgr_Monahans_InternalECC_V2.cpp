// Monahans relocation (see MonahansScheme.h) on parts that compute their own code, for a boot ROM
// that reads the first blocks before on-chip ECC is on. If there are such blocks, the table page is
// in one of them and gets the controller's code.
//
//   "OMAP ECC Block Cnt" (1)  the blocks without on-chip ECC; a signed number
#include "module/bbm/ControllerCodes.h"
#include "module/bbm/Registration.h"
#include "module/schemes/controller/MonahansScheme.h"

namespace {

constexpr MonahansScheme::ConsoleLines LINES = {
    .initialize = "BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #%dByte\n",
    .dtor = "BBMgr_Monahans_InternalECC_V2: dtor\n",
};

class BBMgr_Monahans_InternalECC_V2 final : public MonahansScheme {
public:
    explicit BBMgr_Monahans_InternalECC_V2(const BB_SCHEME_PARAMS& params)
        : MonahansScheme(params, LINES)
    {}

    void Initialize() override
    {
        MonahansScheme::Initialize();
        m_omap_ecc_blocks = static_cast<int32_t>(Setting("OMAP ECC Block Cnt", m_omap_ecc_blocks));
    }

    uint8_t QueryExpOnChipECCState(int block) override
    {
        return block < m_omap_ecc_blocks ? ONCHIP_ECC_OFF : ONCHIP_ECC_ON;
    }

private:
    void UpdateEcc(Bytes page) override
    {
        if (m_omap_ecc_blocks > 0)
            PutMonahansCodes(*this, page);
        else
            EraseOnChipEccFields(page);
    }

    int32_t m_omap_ecc_blocks = 1;
};

} // namespace

REGISTER_BB_SCHEME(233, "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2",
                   BBMgr_Monahans_InternalECC_V2);
