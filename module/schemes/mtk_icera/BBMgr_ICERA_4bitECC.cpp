// The Icera layout with a BCH code that corrects 4 bits: eight bytes per piece. The last piece ends
// where its own code begins.
//
// The header has one more field, at byte 56: the last device block of boot copy 3.
#include "module/bbm/Registration.h"
#include "module/ecc/BchCodes.h"
#include "module/schemes/mtk_icera/IceraScheme.h"
#include "platform/console.h"

#include <algorithm>

class BBMgr_ICERA_4bitECC final : public IceraScheme {
public:
    explicit BBMgr_ICERA_4bitECC(const BB_SCHEME_PARAMS& params)
        : IceraScheme(params, {"BBMgr_ICERA_4bitECC::Initialize ()\n", "BBMgr_ICERA_4bitECC:\n"})
    {}
    ~BBMgr_ICERA_4bitECC() override { dbgprintf("BBMgr_ICERA_4bitECC: dtor\n"); }

private:
    static constexpr uint32_t CODE_BYTES = 8;
    static constexpr uint32_t BOOT_END_AT = 56;

    void PutOwnHeaderFields() override
    {
        PutBootPosition(BOOT_END_AT, int64_t{BOOT_POSITIONS} * m_dwBootCodeBlocks - 1);
    }

    void PutCodes(Bytes page) const override { Calculate4bitECC(page); }

    bool HasValidCodes(Bytes page, int, uint32_t) const override
    {
        const Bytes spare = page.subspan(MainBytes());
        const FirmwareBuffer<uint8_t> as_read = Allocate<uint8_t>(spare.size());
        PutBytes(as_read, 0, spare);
        Calculate4bitECC(page);
        return std::ranges::equal(spare, as_read);
    }

    void Calculate4bitECC(Bytes page) const
    {
        for (uint32_t piece = 0; piece < StoredSectors(); ++piece) {
            const uint32_t size = piece + 1 < StoredSectors() ? STORED_SECTOR_BYTES
                                                              : STORED_SECTOR_BYTES - CODE_BYTES;
            PutBytes(page, CodeOffset(piece),
                     ecc::CalculateParity(&page[piece * STORED_SECTOR_BYTES], size));
        }
    }
};

REGISTER_BB_SCHEME(240, "BBM ICERA 4bit ECC", "BBMgr_ICERA_4bitECC", BBMgr_ICERA_4bitECC);
