// The partition core for Visteon targets.
//
// Settings: those of the Qualcomm partition scheme, but for 256 partitions.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"

namespace {

constexpr PartitionScheme::Style STYLE = {
    .count = 256, .largest_main_bytes = 4096, .dtor_line = "BBMgr_Visteon: dtor\n"};

class BBMgr_Visteon final : public PartitionScheme {
public:
    explicit BBMgr_Visteon(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}
};

} // namespace

REGISTER_BB_SCHEME(265, "BBM_Visteon", "BBMgr_Visteon", BBMgr_Visteon);
