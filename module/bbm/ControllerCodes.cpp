#include "module/bbm/ControllerCodes.h"

#include "module/ecc/HammingCodes.h"

void PutMonahansCodes(const BadBlockMgr& scheme, Bytes page)
{
    for (uint32_t sector = 0; sector < scheme.Sectors(); ++sector) {
        auto code = ecc::ECC_Monahans_6BYTE(Sector(page, sector).data(), scheme.WordBytes());
        scheme.SwapIfWideBus(code);
        PutBytes(page, scheme.MainBytes() + MonahansCodeOffset(sector), code);
    }
}

void PutImxHammingCodes(Bytes bytes, uint32_t tag_at)
{
    constexpr size_t SECTOR_CODE_AT = 6;
    constexpr size_t TAG_CODE_AT = 9;

    const Bytes tag = Slice(bytes, tag_at, IMX_TAG_BYTES);
    const uint32_t sector_code = ecc::make_ecc_512byte(Sector(bytes, 0).data());
    const uint32_t tag_code = ecc::make_ecc_3byte(tag.data());
    PutBytes(tag, SECTOR_CODE_AT, ecc::LowByteFirst<3>(sector_code));
    PutLe16(tag, TAG_CODE_AT, tag_code);
}
