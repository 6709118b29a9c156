// The EFS layout for the MSM6280. The device start block may be bad, but the padding must make up
// for all bad blocks of the part, wherever they lie.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_QualcommEFS.h"
#include "platform/console.h"

namespace {

class BBMgr_Qualcomm6280EFS final : public BBMgr_QualcommEFS {
public:
    using BBMgr_QualcommEFS::BBMgr_QualcommEFS;
    ~BBMgr_Qualcomm6280EFS() override { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

private:
    void CheckBadBlocks(uint32_t socket) override
    {
        if (m_bb_listed[socket] > m_PadBlocks)
            FailSocket(socket, Text(RESERVE_TOO_SMALL_LINE, m_bb_listed[socket], Shown(socket)));
    }
};

} // namespace

REGISTER_BB_SCHEME(56, "Qualcomm MSM6280 EFS style", "BBMgr_Qualcomm6280EFS",
                   BBMgr_Qualcomm6280EFS);
