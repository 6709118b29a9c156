// Monahans relocation (see MonahansScheme.h) on parts that compute their own code: on-chip ECC is
// on for every block, and the table page leaves the part's code fields erased.
#include "module/bbm/Registration.h"
#include "module/schemes/controller/MonahansScheme.h"

namespace {

constexpr MonahansScheme::ConsoleLines LINES = {
    .initialize = "BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #%dByte\n",
    .dtor = "BBMgr_Monahans_InternalECC: dtor\n",
};

class BBMgr_Monahans_InternalECC final : public MonahansScheme {
public:
    explicit BBMgr_Monahans_InternalECC(const BB_SCHEME_PARAMS& params)
        : MonahansScheme(params, LINES)
    {}

    uint8_t QueryExpOnChipECCState(int /*block*/) override { return ONCHIP_ECC_ON; }

private:
    void UpdateEcc(Bytes page) override { EraseOnChipEccFields(page); }
};

} // namespace

REGISTER_BB_SCHEME(230, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC",
                   BBMgr_Monahans_InternalECC);
