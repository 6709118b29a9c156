// The partition core for OMAP targets, whose spare area has a fixed size for each page size.
//
// Settings: those of the Qualcomm partition scheme.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"

namespace {

constexpr PartitionScheme::Style STYLE = {.dtor_line = "BBMgr_Skip_MPF_OMAP: dtor\n"};

constexpr struct {
    uint32_t main_bytes;
    uint32_t spare_bytes;
} KNOWN_PAGES[] = {{512, 16}, {2048, 64}, {4096, 224}};

class BBMgr_Skip_MPF_OMAP final : public PartitionScheme {
public:
    explicit BBMgr_Skip_MPF_OMAP(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

private:
    MarkTable BuildMarkTable() override
    {
        for (const auto& page : KNOWN_PAGES) {
            if (page.main_bytes == MainBytes())
                return MarkTable::FromSettings(*this, page.spare_bytes);
        }
        Raise(ALG_ERROR_SETUP, PAGE_SIZE_NOT_SUPPORTED);
    }
};

} // namespace

REGISTER_BB_SCHEME(217, "Qualcomm Multiple Partition style", "BBMgr_Skip_MPF_OMAP",
                   BBMgr_Skip_MPF_OMAP);
