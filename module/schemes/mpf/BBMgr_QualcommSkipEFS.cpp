// The EFS layout in which the image's padding blocks follow the boot area, as far as there are good
// blocks below the device start. The device start block may be bad.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/EfsScheme.h"
#include "platform/console.h"

namespace {

class BBMgr_QualcommSkipEFS final : public EfsScheme {
public:
    using EfsScheme::EfsScheme;
    ~BBMgr_QualcommSkipEFS() override { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

private:
    // Padding without a place stays selected for erase: the erase goes by device block, and the
    // block of that number may hold boot data.
    void MapPadding(uint32_t socket, uint32_t first_phys) override
    {
        m_dwBlockMap.SetSkipping(socket, m_BootBlocks, ImagePaddingBlocks(), first_phys);
        for (uint32_t block = m_BootBlocks; block < m_ImgFSStart; ++block) {
            if (m_dwBlockMap.Get(socket, block) >= m_DevFSStart)
                m_dwBlockMap.Set(socket, block, NO_BLOCK);
        }
    }
};

} // namespace

REGISTER_BB_SCHEME(43, "Qualcomm MSM EFS Skip", "BBMgr_QualcommSkipEFS", BBMgr_QualcommSkipEFS);
