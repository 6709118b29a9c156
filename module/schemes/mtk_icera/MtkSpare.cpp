// The two spare layouts of the FDM schemes.
#include "module/schemes/mtk_icera/MtkSpare.h"

#include "module/ecc/HammingCodes.h"

namespace {

using ecc::HALF_SECTOR_BYTES;

constexpr size_t USER_BYTES = 8; // they open a sector's spare, and its codes follow

constexpr size_t LARGE_CONTROL_CODES_AT = 44;
constexpr size_t SMALL_PATTERN_CODE_AT = 0;
constexpr size_t LARGE_VALUE_AT = 4;
constexpr size_t SMALL_VALUE_AT = 12;
constexpr size_t CODE_BYTES = 4;
constexpr size_t HALF_CODE_BYTES = 3;

size_t Version1CodeAt(bool large_page, bool pattern, size_t sector)
{
    if (!large_page)
        return pattern ? SMALL_PATTERN_CODE_AT : USER_BYTES;
    return pattern ? sector * SECTOR_SPARE_BYTES + USER_BYTES
                   : LARGE_CONTROL_CODES_AT + sector * CODE_BYTES;
}

void PutWordSum(Bytes spare)
{
    const size_t sum_at = spare.size() - sizeof(uint16_t);
    uint32_t sum = 0;
    for (size_t at = 0; at < sum_at; at += sizeof(uint16_t))
        sum += GetLe16(spare, at);
    PutLe16(spare, sum_at, sum);
}

} // namespace

void MtkSpare::Write(ConstBytes main, Bytes spare, bool pattern,
                     std::optional<uint32_t> value) const
{
    if (version == 2)
        SetSpareAreaValues_Ver2(main, spare, pattern);
    else
        SetSpareAreaValues(main, spare, pattern, value);
}

uint32_t MtkSpare::Sectors(bool pattern) const
{
    if (!large_page)
        return 1;
    return pattern ? pattern_sectors : LARGE_PAGE_SECTORS;
}

void MtkSpare::SetSpareAreaValues(ConstBytes main, Bytes spare, bool pattern,
                                  std::optional<uint32_t> value) const
{
    for (size_t sector = 0; sector < Sectors(pattern); ++sector) {
        const ConstBytes data = ConstSlice(main, sector * SECTOR_BYTES, SECTOR_BYTES);
        PutBytes(spare, Version1CodeAt(large_page, pattern, sector), ecc::GetECCVal(data.data()));
    }
    if (!pattern)
        PutWordSum(spare);
    else if (value)
        PutLe32(spare, large_page ? LARGE_VALUE_AT : SMALL_VALUE_AT, *value);
}

void MtkSpare::SetSpareAreaValues_Ver2(ConstBytes main, Bytes spare, bool pattern) const
{
    for (size_t sector = 0; sector < Sectors(pattern); ++sector) {
        const uint8_t* data = ConstSlice(main, sector * SECTOR_BYTES, SECTOR_BYTES).data();
        const Bytes own = Slice(spare, sector * SECTOR_SPARE_BYTES, SECTOR_SPARE_BYTES);
        const Bytes codes = own.subspan(USER_BYTES);
        PutBytes(codes, 0, ecc::make_ecc_256_ECC2(data));
        PutBytes(codes, HALF_CODE_BYTES, ecc::make_ecc_256_ECC2(data + HALF_SECTOR_BYTES));
        if (pattern)
            PutBytes(codes, 2 * HALF_CODE_BYTES, ecc::make_ecc_8_ECC2(own.data()));
    }
}
