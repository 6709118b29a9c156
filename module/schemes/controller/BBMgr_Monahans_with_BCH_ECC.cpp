// Monahans relocation (see MonahansScheme.h) for a boot ROM that checks the table page with one BCH
// code. It covers the main area and spare bytes 0 to 31, and lies in spare bytes 32 to 61.
#include "module/bbm/Registration.h"
#include "module/schemes/controller/MonahansScheme.h"

namespace {

class BBMgr_Monahans_with_BCH_ECC final : public MonahansScheme {
public:
    explicit BBMgr_Monahans_with_BCH_ECC(const BB_SCHEME_PARAMS& params)
        : MonahansScheme(params, {})
    {}

private:
    bool CodeFitsPage() const override { return MainBytes() == LARGE_MAIN_BYTES; }

    // On a 16-bit bus the code is over the bytes in the order in which the boot ROM gets them.
    void UpdateEcc(Bytes page) override
    {
        const auto covered = Allocate<uint8_t>(page.size());
        PutBytes(covered, 0, page);
        SwapIfWideBus(covered);
        PutBootRomEcc(page, covered.span());
    }
};

} // namespace

REGISTER_BB_SCHEME(248, "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC",
                   BBMgr_Monahans_with_BCH_ECC);
