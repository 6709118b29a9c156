// The partition core for Infineon targets. On large pages a block is bad only when three spare
// words are all marked: the first, the one at byte 52 and the next.
//
// Settings: "IMP Partition n Start", "... End" and "... Length" for n = 1 to 16, all required.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"

namespace {

constexpr PartitionScheme::Style STYLE = {
    .names = {"IMP Partition %d Start", "IMP Partition %d End", "IMP Partition %d Length"},
    .shortage = PartitionTable::SHORTAGE_ON_DUT,
    .dtor_line = "BBMgr_InfinionMPF: dtor\n",
};

constexpr uint32_t TARGET_MARK_BYTE = 52;

class BBMgr_InfinionMPF final : public PartitionScheme {
public:
    explicit BBMgr_InfinionMPF(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

    int HasSpecialBBmark() override { return m_mainarea_sz_words > SMALL_PAGE_WORDS; }

private:
    MarkTable BuildMarkTable() override
    {
        const uint32_t mark = TARGET_MARK_BYTE / WordBytes();
        const uint32_t end_code = mark + 2;
        return MarkTable(*this, end_code + 1, {0, mark, mark + 1});
    }
};

} // namespace

REGISTER_BB_SCHEME(136, "Infinion Multiple Partitions style", "BBMgr_InfinionMPF",
                   BBMgr_InfinionMPF);
