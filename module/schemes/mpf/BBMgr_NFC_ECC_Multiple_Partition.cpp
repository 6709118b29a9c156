// The generic partition scheme for a controller that stores a large page as four sectors of 528
// bytes. Its data covers the factory mark, and its own mark is byte 5 of the last sector's spare
// bytes: a block is bad when both places are marked. Bad blocks are filled with zeros, so that the
// controller finds them marked.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_GenericMPF.h"

namespace {

constexpr uint32_t CONTROLLER_MARK = 53;
constexpr uint32_t MARK_TABLE_ENTRIES = 55;

class BBMgr_NFC_ECC_Multiple_Parition final : public BBMgr_GenericMPF {
public:
    using BBMgr_GenericMPF::BBMgr_GenericMPF;

    int FillBadBlocksWithZeros() override { return 1; }
    int HasSpecialBBmark() override { return 1; }

private:
    MarkTable BuildMarkTable() override
    {
        if (IsWideBus() || m_spare_sz_bytes < MARK_TABLE_ENTRIES)
            return BBMgr_GenericMPF::BuildMarkTable();
        return MarkTable(*this, MARK_TABLE_ENTRIES, {0, CONTROLLER_MARK});
    }
};

} // namespace

REGISTER_BB_SCHEME(129, "NFC MPF", "BBMgr_NFC_ECC_Multiple_Partition",
                   BBMgr_NFC_ECC_Multiple_Parition);
