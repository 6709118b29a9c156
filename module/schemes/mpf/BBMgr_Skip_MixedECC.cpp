// The partition core for a target that reads its first partition with the part's on-chip ECC off,
// and everything from the second partition on with it on.
//
// Settings: those of the Qualcomm partition scheme; the mark settings have no effect on the scan.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"

namespace {

constexpr PartitionScheme::Style STYLE = {.largest_main_bytes = 4096,
                                          .offers_mark_table = false,
                                          .dtor_line = "BBMgr_Skip_MixedECC: dtor\n"};

class BBMgr_Skip_MixedECC final : public PartitionScheme {
public:
    explicit BBMgr_Skip_MixedECC(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

    // An unused partition starts above every block.
    uint8_t QueryExpOnChipECCState(int block) override
    {
        return static_cast<uint32_t>(block) < m_partitions[1].start ? ONCHIP_ECC_OFF
                                                                    : ONCHIP_ECC_ON;
    }
};

} // namespace

REGISTER_BB_SCHEME(259, "Skip with mixed ECC", "BBMgr_Skip_MixedECC", BBMgr_Skip_MixedECC);
