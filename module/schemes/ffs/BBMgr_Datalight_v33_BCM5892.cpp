// FlashFX Pro 3.3 on a Broadcom BCM5892, which expects these bytes in the spare area of the header
// pages. Positions count in the byte order of an 8-bit bus; all other bytes are the image's.
//
//                      512-byte pages   2048-byte pages
//   42 64 D9 12        0                2
//   status 0x0F        4                1
//   "ECC store from"   8                32                3 code bytes per sector
//   behind those       over bytes 0-7   over bytes 0-31   2 code bytes
#include "module/schemes/ffs/BBMgr_Datalight_v33.h"

#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/ffs/SectorCodes.h"
#include "platform/console.h"

namespace {

constexpr uint32_t SMALL_PAGE_TAG_BYTES = 8;
constexpr uint32_t LARGE_PAGE_TAG_BYTES = 32;
constexpr uint32_t TAG_CODE_BYTES = 2;
constexpr unsigned EVEN_PARITIES_SHIFT = 12;

class BBMgrDatalight_v33_BCM5892 final : public BBMgrDatalight_v33 {
public:
    explicit BBMgrDatalight_v33_BCM5892(const BB_SCHEME_PARAMS& params) : BBMgrDatalight_v33(params)
    {
        dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
    }

    ~BBMgrDatalight_v33_BCM5892() override { dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
        BBMgrDatalight_v33::Initialize();
        m_ECCStoreFrom = ReadEccStoreFrom(*this, TagBytes());
        Require(uint64_t{m_ECCStoreFrom} + SectorCodesBytes(*this) + TAG_CODE_BYTES <=
                    m_spare_sz_bytes,
                "[ECC store from] leaves no room for the ECC of the signature.");
        Log("ECC result store from #%d byte of spare area, 0 based.\n", m_ECCStoreFrom);
    }

private:
    // The tag is the start of the spare area, with the signature in it.
    uint32_t TagBytes() const
    {
        return HasSmallPages() ? SMALL_PAGE_TAG_BYTES : LARGE_PAGE_TAG_BYTES;
    }

    void FinishHeaderPage(Bytes page) const override
    {
        Require(HasSmallPages() || HasLargePages(), "Page size note supported yet!\n");
        SwapIfWideBus(page);
        PutSpareSignature(page);
        PutSectorCodes(*this, page, m_ECCStoreFrom);
        PutTagCode(page.subspan(MainBytes()));
        SwapIfWideBus(page);
    }

    // The tag is coded as the start of an erased sector. Of the 12 odd and the 12 even parities the
    // lowest 8 each are kept, which is all that so few bytes need.
    void PutTagCode(Bytes spare) const
    {
        const uint32_t code = ~ecc::NANDCalcSwEcc(Slice(spare, 0, TagBytes()));

        const uint32_t at = m_ECCStoreFrom + SectorCodesBytes(*this);
        PutU8(spare, at, code);
        PutU8(spare, at + 1, code >> EVEN_PARITIES_SHIFT);
    }

    uint32_t m_ECCStoreFrom = 0;
};

} // namespace

REGISTER_BB_SCHEME(208, "FlashFX Pro 3.3 with BCM5892", "BBMgr_Datalight_v33_BCM5892",
                   BBMgrDatalight_v33_BCM5892);
