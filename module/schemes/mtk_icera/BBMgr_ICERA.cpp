// The Icera layout with a 14-bit Hamming code: two bytes per piece, which count as zeros while that
// piece is coded.
#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/mtk_icera/IceraScheme.h"
#include "platform/console.h"

class BBMgr_ICERA final : public IceraScheme {
public:
    explicit BBMgr_ICERA(const BB_SCHEME_PARAMS& params)
        : IceraScheme(params, {"BBMgr_ICERA::Initialize ()\n", "BBMgr_ICERA:\n"})
    {}
    ~BBMgr_ICERA() override { dbgprintf("BBMgr_ICERA: dtor\n"); }

private:
    void PutCodes(Bytes page) const override
    {
        for (uint32_t piece = 0; piece < StoredSectors(); ++piece)
            PutCode(page, piece);
    }

    bool HasValidCodes(Bytes page, int index, uint32_t socket) const override
    {
        for (uint32_t piece = 0; piece < StoredSectors(); ++piece) {
            const uint32_t stored = GetLe16(page, CodeOffset(piece));
            const uint32_t computed = PutCode(page, piece);
            if (computed == stored)
                continue;
            dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
            dbgprintf(
                "dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n",
                socket, piece, CodeOffset(piece), piece * STORED_SECTOR_BYTES);
            dbgprintf("ecc = 0x%X, realecc = 0x%X\n", computed, stored);
            return false;
        }
        return true;
    }

    uint32_t PutCode(Bytes page, uint32_t piece) const
    {
        PutLe16(page, CodeOffset(piece), 0);
        const uint32_t code =
            ecc::mphalnand_ECCCalculate(&page[piece * STORED_SECTOR_BYTES], STORED_SECTOR_BYTES);
        PutLe16(page, CodeOffset(piece), code);
        return code;
    }
};

REGISTER_BB_SCHEME(152, "BBM ICERA", "BBMgr_ICERA", BBMgr_ICERA);
