// FlashFX Pro 4.1 on an OMAP: the layout of FlashFX Pro 3.0, with spare byte 3 of the block map
// pages cleared. The processor's boot ROM brings its own code for the first blocks; all others rely
// on the device's on-chip ECC.
//
//   "OMAP ECC Block Cnt" (4)   image blocks, from block 0, that are written with on-chip ECC off
//   "ECC store from" (2)       where the target keeps its code; only checked and reported
#include "module/schemes/ffs/BBMgr_Datalight_v3.h"

#include "module/bbm/Registration.h"
#include "module/schemes/ffs/SectorCodes.h"
#include "platform/console.h"

namespace {

constexpr uint32_t USUAL_BOOT_BLOCKS = 4;
constexpr uint32_t USUAL_ECC_POSITION = 2;
constexpr uint32_t CLEARED_SPARE_BYTE = 3; // in the byte order of an 8-bit bus

class BBMgrDatalight_v41_OMAP final : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& params) : BBMgrDatalight_v3(params)
    {
        dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
    }

    ~BBMgrDatalight_v41_OMAP() override { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
        BBMgrDatalight_v3::Initialize();
        m_OMAPECCBlockCnt = static_cast<int32_t>(Setting("OMAP ECC Block Cnt", USUAL_BOOT_BLOCKS));
        Log("OMAP ECC result store from #%d byte of spare area, 0 based.\n",
            ReadEccStoreFrom(*this, USUAL_ECC_POSITION));
    }

    uint8_t QueryExpOnChipECCState(int block) override
    {
        return block < m_OMAPECCBlockCnt ? ONCHIP_ECC_OFF : ONCHIP_ECC_ON;
    }

private:
    void FinishBmpPage(Bytes page) const override
    {
        SwapIfWideBus(page);
        PutU8(page, MainBytes() + CLEARED_SPARE_BYTE, 0x00);
        SwapIfWideBus(page);
    }

    int32_t m_OMAPECCBlockCnt = USUAL_BOOT_BLOCKS;
};

} // namespace

REGISTER_BB_SCHEME(212, "FlashFX Pro 4.1 with OMAP", "BBMgr_Datalight_v41_OMAP",
                   BBMgrDatalight_v41_OMAP);
