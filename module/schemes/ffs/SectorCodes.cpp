// Places and writes the row of sector codes.
#include "module/schemes/ffs/SectorCodes.h"

#include "module/ecc/HammingCodes.h"

namespace {

constexpr uint32_t CODE_BYTES = 3;

} // namespace

uint32_t SectorCodesBytes(const BadBlockMgr& scheme)
{
    return scheme.Sectors() * CODE_BYTES;
}

uint32_t ReadEccStoreFrom(const BadBlockMgr& scheme, uint32_t preset)
{
    const std::optional<uint32_t> wanted = scheme.FindSetting(ECC_STORE_FROM);
    if (!wanted)
        return preset;
    const uint32_t limit = scheme.SpareBytes() - SectorCodesBytes(scheme);
    if (*wanted < limit)
        return *wanted;
    scheme.Log("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n", *wanted,
               limit - 1);
    return preset;
}

void PutSectorCodes(const BadBlockMgr& scheme, Bytes page, uint32_t from)
{
    for (uint32_t sector = 0; sector < scheme.Sectors(); ++sector) {
        const uint32_t code = ~ecc::NANDCalcSwEcc(&page[sector * SECTOR_BYTES]);
        PutBytes(page, scheme.MainBytes() + from + sector * CODE_BYTES,
                 ecc::LowByteFirst<CODE_BYTES>(code));
    }
}
