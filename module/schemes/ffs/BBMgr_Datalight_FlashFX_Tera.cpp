// Datalight FlashFX Tera: the layout of DbbmScheme.h with 20 blocks in 1024 reserved and the header
// in the highest good block. The spare area of the header pages is the image's, but for:
//
//                      512-byte pages   2048-byte pages
//   42 64 D9 12        0                2
//   status 0x0F        4                1
//   0xFF               5                0                 the factory mark's place
//   C2 C2              11               44
//   "ECC store from"   required                           3 code bytes per sector, written last
//
// On a 16-bit bus the finished page has its byte pairs exchanged. For the header that is the second
// time: it is stored in the order of an 8-bit bus, and its codes cover the other order.
#include "module/bbm/Registration.h"
#include "module/schemes/ffs/DbbmScheme.h"
#include "module/schemes/ffs/SectorCodes.h"
#include "platform/console.h"

namespace {

constexpr uint8_t MARKER[] = {0xC2, 0xC2};

struct SparePlaces {
    uint32_t factory_mark = 0;
    uint32_t marker = 0;
};
constexpr SparePlaces ON_SMALL_PAGES = {.factory_mark = 5, .marker = 11};
constexpr SparePlaces ON_LARGE_PAGES = {.factory_mark = 0, .marker = 44};

class BBMgr_Datalight_FlashFX_Tera final : public DbbmScheme {
public:
    explicit BBMgr_Datalight_FlashFX_Tera(const BB_SCHEME_PARAMS& params)
        : DbbmScheme(params, {.reserved_per_1024_blocks = 20, .header_on_top = true})
    {}

    ~BBMgr_Datalight_FlashFX_Tera() override { dbgprintf("BBMgr_Datalight_FlashFX_Tera: dtor\n"); }

private:
    void ReadOwnSettings() override
    {
        const std::optional<uint32_t> from = FindSetting(ECC_STORE_FROM);
        Require(from.has_value(), "<<ECC store from>> missed, check Database !!!",
                ALG_ERROR_DATABASE);
        Require(uint64_t{*from} + SectorCodesBytes(*this) <= m_spare_sz_bytes,
                "<<ECC store from>> exceeds the spare area, check Database !!!",
                ALG_ERROR_DATABASE);
        m_ECCStoreFrom_Byte = *from;
        dbgprintf("m_ECCStoreFrom_Byte = %x\n", m_ECCStoreFrom_Byte);
    }

    void FinishHeaderPage(Bytes page) const override
    {
        Require(HasSmallPages() || HasLargePages(), nullptr, ALG_ERROR_DATABASE);
        const SparePlaces& places = HasSmallPages() ? ON_SMALL_PAGES : ON_LARGE_PAGES;
        PutSpareSignature(page);
        PutU8(page, MainBytes() + places.factory_mark, ERASED_BYTE);
        PutBytes(page, MainBytes() + places.marker, MARKER);
        PutSectorCodes(*this, page, m_ECCStoreFrom_Byte);
        SwapIfWideBus(page);
    }

    uint32_t m_ECCStoreFrom_Byte = 0;
};

} // namespace

REGISTER_BB_SCHEME(263, "Datalight FlashFX Tera", "BBMgr_Datalight_FlashFX_Tera",
                   BBMgr_Datalight_FlashFX_Tera);
