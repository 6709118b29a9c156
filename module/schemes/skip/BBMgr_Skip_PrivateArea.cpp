// Programs only the first blocks of the image, the target's private area, and skips bad blocks. For
// parts with 64 spare words.
//
// Setting: "Blocks of Private Area" (required).
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SkipScheme.h"
#include "platform/console.h"

class BBMgr_Skip_PRA final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_Skip_PRA() override { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
        SkipScheme::Initialize();
        RequireLargeSpareArea();

        m_PrivateBlocks = RequiredSetting("Blocks of Private Area",
                                          "Missed Special Feature 'Blocks of Private Area'");
        Require(m_PrivateBlocks <= SureBlocks(),
                "the value of 'Blocks of Private Area' is over range!");
        dbgprintf("Blocks of Private Area=#%d\n", m_PrivateBlocks);
    }

    uint32_t NumBlocksProgGet() override { return std::min(m_img_blocks, m_PrivateBlocks); }

private:
    uint32_t m_PrivateBlocks = 33;
};

REGISTER_BB_SCHEME(107, "Skip Bad Blocks within PrivateArea", "BBMgr_Skip_PrivateArea",
                   BBMgr_Skip_PRA);
