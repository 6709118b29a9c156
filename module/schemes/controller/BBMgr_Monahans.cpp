// Relocation for the Monahans boot ROM (see MonahansScheme.h). Spare bytes 40 to 63 of the table
// page take the controller's six code bytes for each sector.
#include "module/bbm/ControllerCodes.h"
#include "module/bbm/Registration.h"
#include "module/schemes/controller/MonahansScheme.h"

namespace {

class BBMgr_Monahans final : public MonahansScheme {
public:
    explicit BBMgr_Monahans(const BB_SCHEME_PARAMS& params) : MonahansScheme(params, {}) {}

private:
    void UpdateEcc(Bytes page) override { PutMonahansCodes(*this, page); }
};

} // namespace

REGISTER_BB_SCHEME(108, "Monahans BBM", "..\\BBMgr_Monahans", BBMgr_Monahans);
