// A Monahans target with a FlashFX Pro 4.1 file system (see FlashFXComposite.h). Of D blocks:
//
//   0 .. M-1      boot blocks, relocated by the Monahans scheme; no on-chip ECC
//   M .. D-R-1    FlashFX, with on-chip ECC
//   D-R .. D-1    the Monahans scheme's pool
//
//   "MONFX41_MIX: Monahans blocks" (6)  M
//   "MON: Number of Reserved blocks"    R; the Monahans scheme requires it
//
// The boot ROM's table lists the bad blocks of the whole device, so they all count against R.
#include "module/bbm/FlashFXComposite.h"
#include "module/bbm/Registration.h"
#include "platform/console.h"

namespace {

constexpr int MONAHANS_ID = 108;

class BBMgr_Monahans_FX41_MIX final : public FlashFXComposite {
public:
    using FlashFXComposite::FlashFXComposite;
    ~BBMgr_Monahans_FX41_MIX() override { dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n",
                  m_dev_word_size);
        FlashFXComposite::Initialize();
        m_monahans_blocks = Setting("MONFX41_MIX: Monahans blocks", m_monahans_blocks);
        m_monahans_reserved = Setting("MON: Number of Reserved blocks", m_monahans_blocks - 1);
        Log("Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for BB(at the end of the chip)\n",
            m_monahans_blocks, m_monahans_reserved);

        BuildParts({.front_id = MONAHANS_ID,
                    .front_bad_blocks_end = m_dev_blocks,
                    .fx_start = m_monahans_blocks,
                    .top_reserve = m_monahans_reserved});
        InitializeFront("Monahans not contructed");
        InitializeFlashFX();
        SelectMapBlocks();
    }

    // A pool that is moved down lies among FlashFX's blocks, which neither of the two can see.
    bool BadBlocksReadNotify() override
    {
        if (FlashFXComposite::BadBlocksReadNotify())
            return true;
        CheckOwnBlocks();
        return NoSocketLeft();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        if (block < m_monahans_blocks)
            return Front().BlockNumTranslate(block, phys);
        Require(block < FlashFXEnd(), "BlockNumTranslate() blk over range!");
        TranslateInFlashFX(block, phys);
    }

    uint8_t QueryExpOnChipECCState(int block) override
    {
        return static_cast<uint32_t>(block) < m_monahans_blocks ? ONCHIP_ECC_OFF : ONCHIP_ECC_ON;
    }

private:
    uint32_t m_monahans_blocks = 6;
    uint32_t m_monahans_reserved = 0;
};

} // namespace

REGISTER_BB_SCHEME(236, "Monahans_FX41_MIX", "..\\BBMgr_Monahans_FX41_MIX",
                   BBMgr_Monahans_FX41_MIX);
