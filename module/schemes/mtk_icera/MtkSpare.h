// The spare area of a page that an FDM scheme generates. Bytes that are not named stay as they are.
//
//                               large page, sector k      other pages: sector 0 only
//     version 1, control page   44 + 4k  GetECCVal        8   GetECCVal
//                               the last word: the 16-bit sum of the others
//     version 1, pattern page   16k + 8  GetECCVal        0   GetECCVal
//                               4        the value        12  the value
//     version 2                 16k + 8  make_ecc_256_ECC2 of each half of the sector
//     version 2, pattern page   16k + 14 also make_ecc_8_ECC2 of the eight bytes at 16k
//
// The file system's own pages have the pattern page's layout.
#pragma once

#include "module/bbm/Sectors.h"

#include <optional>

struct MtkSpare {

    void Write(ConstBytes main, Bytes spare, bool pattern, std::optional<uint32_t> value) const;

    uint32_t version = 1; // anything but 2 is 1
    bool large_page = false;
    uint32_t pattern_sectors = LARGE_PAGE_SECTORS; // those of a large pattern page that get a code

private:
    uint32_t Sectors(bool pattern) const;
    void SetSpareAreaValues(ConstBytes main, Bytes spare, bool pattern,
                            std::optional<uint32_t> value) const;
    void SetSpareAreaValues_Ver2(ConstBytes main, Bytes spare, bool pattern) const;
};
