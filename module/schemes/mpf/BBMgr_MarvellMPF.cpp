// The partition core for Marvell targets, which have a second mark at byte 90 of a spare area of
// 224 bytes. In a smaller spare area the scan ends before it, and the factory mark alone decides.
//
// Settings: "MMP Partition n Start", "... End" and "... Length" for n = 1 to 16, all required.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"

namespace {

constexpr PartitionScheme::Style STYLE = {
    .names = {"MMP Partition %d Start", "MMP Partition %d End", "MMP Partition %d Length"},
    .dtor_line = "MarvellMPF: dtor\n",
};

constexpr uint32_t TARGET_SPARE_BYTES = 224;
constexpr uint32_t TARGET_MARK_BYTE = 90;

class MarvellMPF final : public PartitionScheme {
public:
    explicit MarvellMPF(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

private:
    MarkTable BuildMarkTable() override
    {
        return MarkTable(*this, TARGET_SPARE_BYTES / WordBytes() + 1,
                         {0, TARGET_MARK_BYTE / WordBytes()});
    }
};

} // namespace

REGISTER_BB_SCHEME(283, "Marvell Multiple Partition style", "BBMgr_MarvellMPF", MarvellMPF);
