/*
 * Adds the Reed-Solomon code to a table page, sector by sector. The code covers the signature and
 * the bitmap bytes, so both must be final before it is computed; a later change to a sector needs
 * InsertECCInSector again.
 */
#include "module/bbm/NfcBbtPage.h"

namespace {

constexpr NfcCode EMPTY_MAIN_CODE = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
constexpr NfcCode EMPTY_MIRROR_CODE = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

} // namespace

NfcCode InsertECCInSector(Bytes page, uint32_t sector)
{
    const Bytes bytes = StoredSector(page, sector);
    const NfcCode code = ecc::calc_ecc(bytes.data());
    PutBytes(bytes, ecc::NFC_COVERED_BYTES, code);
    return code;
}

void InsertECCInPage(Bytes page)
{
    for (uint32_t sector = 0; sector < LARGE_PAGE_SECTORS; ++sector)
        InsertECCInSector(page, sector);
}

void CheckEmptyTableCode(const SchemeKit& scheme, const NfcCode& code, BBT_COPY_E copy)
{
    const NfcCode& expected = copy == BBT_MAIN ? EMPTY_MAIN_CODE : EMPTY_MIRROR_CODE;
    for (uint32_t byte = 0; byte < code.size(); ++byte) {
        if (code[byte] == expected[byte])
            continue;
        // The line shows the index of a differing byte, then the expected and the computed value.
        scheme.Log("BB-TABLE ECC Calculation Error! %X %X %X ", byte, expected[byte], code[byte]);
        scheme.Raise(ALG_ERROR_INCOMPATIBLE, "Bbt0 Signature has wrong ECC value.");
    }
}
