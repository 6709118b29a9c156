// Monahans relocation (see MonahansScheme.h) for a controller that checks each half of a sector
// with a SmartMedia code. Spare bytes 40 to 63 of the table page take the two codes of each sector.
//
//   "ECC Byte Swap Enable"  nonzero: a 16-bit bus gets the code bytes in the order of an 8-bit one
#include "module/bbm/ControllerCodes.h"
#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/controller/MonahansScheme.h"

namespace {

constexpr MonahansScheme::ConsoleLines LINES = {
    .initialize = "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
    .dtor = "BBMgr_Monahans_AtmelECC: dtor\n",
};

class BBMgr_Monahans_AtmelECC final : public MonahansScheme {
public:
    explicit BBMgr_Monahans_AtmelECC(const BB_SCHEME_PARAMS& params) : MonahansScheme(params, LINES)
    {}

    void Initialize() override
    {
        MonahansScheme::Initialize();
        m_ecc_byte_swap = Setting("ECC Byte Swap Enable") != 0;
    }

private:
    void UpdateEcc(Bytes page) override
    {
        for (uint32_t sector = 0; sector < Sectors(); ++sector) {
            auto code = ecc::ECC_Monahans_2_3BByte(&page[sector * SECTOR_BYTES]);
            if (!m_ecc_byte_swap)
                SwapIfWideBus(code);
            PutBytes(page, MainBytes() + MonahansCodeOffset(sector), code);
        }
    }

    bool m_ecc_byte_swap = false;
};

} // namespace

REGISTER_BB_SCHEME(201, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC",
                   BBMgr_Monahans_AtmelECC);
