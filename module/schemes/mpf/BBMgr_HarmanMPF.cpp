// The partition core for Harman targets, on pages of any size.
//
// Settings: those of the Qualcomm partition scheme.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"

namespace {

constexpr PartitionScheme::Style STYLE = {.shortage = PartitionTable::SHORTAGE_ON_DUT,
                                          .dtor_line = "BBMgr_HarmanMPF: dtor\n"};

class BBMgr_HarmanMPF final : public PartitionScheme {
public:
    explicit BBMgr_HarmanMPF(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

private:
    MarkTable BuildMarkTable() override { return MarkTable::FromSettings(*this); }
};

} // namespace

REGISTER_BB_SCHEME(190, "Harman Multiple Partition style", "BBMgr_HarmanMPF", BBMgr_HarmanMPF);
