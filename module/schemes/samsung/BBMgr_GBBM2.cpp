// Samsung GBBM2 in its plainest form; GbbmScheme.h has the layout and the areas' settings.
//
// UPCB#2 stays erased, and the LPCB's second sector is the image's. "OS: Start block" and
// "OS: Number of blocks" are required, and have no effect. Pages of 2048 words are not served.
#include "module/bbm/Registration.h"
#include "module/schemes/samsung/GbbmScheme.h"
#include "platform/console.h"

namespace {

class BBMgr_GBBM2 final : public GbbmScheme {
public:
    explicit BBMgr_GBBM2(const BB_SCHEME_PARAMS& params)
        : GbbmScheme(params,
                     {.needs_os_settings = true, .wide_small_page = WideSmallPage::ERASED_SPARE})
    {}

    ~BBMgr_GBBM2() override { dbgprintf("BBMgr_GBBM2: dtor\n"); }
};

} // namespace

REGISTER_BB_SCHEME(33, "Samsung GBBM2", "BBMgr_GBBM2", BBMgr_GBBM2);
