// What the ZIMG loader reads besides the image: block heads and a bad-block table, each page with
// the same code in its spare area.
//
// A block head fills the main areas of a block, in little-endian 32-bit words:
//
//   0          the software version
//   1 .. n     for each data block, its device block less that of the first head block
//   .. 32766   0
//   32767      crc32word of the words before
//
// Each sector of 512 bytes has an equal share of the spare area:
//
//   0 .. 2     its Hamming code, not complemented. Byte 0 of the first covers the factory mark
//   3 .. 5     "AFM"
//   6          LP17 and LP16 again, in bits 1 and 0
//
// The table page is an MtdBbtPage, with its signature at spare bytes 8 to 12.
#pragma once

#include "module/bbm/MtdBbtPage.h"

class ZimgBlockHead {
public:
    static constexpr uint32_t BYTES = 131072;
    static constexpr uint32_t WORD_BYTES = 4;
    static constexpr uint32_t MOST_BLOCKS = BYTES / WORD_BYTES - 2;

    // Starts a head, in a buffer of BYTES.
    ZimgBlockHead(Bytes buffer, uint32_t version);

    void PutDistance(uint32_t data_block, uint32_t distance) const;
    // Stores the CRC, and answers it.
    uint32_t Seal() const;

private:
    Bytes m_bytes;
};

// The code of a table page is taken over 32-bit words read from their other end, that of a head
// page over the bytes as they lie.
enum class ZimgPage { HEAD, TABLE };

void SetSpareECC(Bytes page, uint32_t main_bytes, ZimgPage kind);

MtdBbtPage ZimgTableLayout(uint32_t main_bytes);
