// The table that a Lexmark target reads from block 0. It is laid over the image's pages.
//
//   page 0    68  manufacturer ID | device ID << 8
//             72  main-area bus words of a block
//             76  main-area bus words of the device
//            104  the bad-block limit
//            108  where the entries lie in block 0, in main-area bytes
//            132  main-area bytes of a page
//   entries   at byte 0 of page 30 (512-byte pages) or byte 1024 of page 63 (2048-byte pages):
//             bad block << 16 | replacement
//
// All are 32-bit values in the byte order of the swap mode. The two sectors that hold them get
// these 16 spare bytes, the codes being those of the sector with each 32-bit group reversed:
//
//   0  0x00, even where the factory mark belongs
//   1  the low byte of a CRC-16, three times
//   4  a Hamming code of 4 bytes, three times
#pragma once

#include "module/bbm/BadBlockMgr.h"

class LexmarkTable {
public:
    // Any other swap mode is big-endian.
    static constexpr uint32_t HIGH_HALF_FIRST = 1; // each half being little-endian
    static constexpr uint32_t LITTLE_ENDIAN_MODE = 2;

    struct Identity {
        uint32_t mfr_id = 0;
        uint32_t dev_id = 0;
        uint32_t blk_bad_max = 0;
    };

    LexmarkTable() = default;
    // 552 when the device's blocks have no place for the table.
    LexmarkTable(const BadBlockMgr& scheme, const Identity& identity, uint32_t swap_mode);

    uint32_t EntriesPage() const { return m_table_offset / m_scheme_p->MainBytes(); }
    uint32_t MaxEntries() const;

    void PutHeader(Bytes page) const;
    void PutEntries(Bytes page, std::span<const BadBlockMgr::BadBlkTable> entries) const;

    // Sets the socket's bit in `info` for each block that the entries' page calls bad.
    void TakeBadBlocks(ConstBytes page, uint32_t socket, Bytes info) const;

private:
    uint32_t EntriesAt() const { return m_table_offset % m_scheme_p->MainBytes(); }
    void PutField(Bytes page, size_t at, uint32_t value) const;
    uint32_t GetField(ConstBytes page, size_t at) const;
    uint32_t SpareAt(uint32_t sector_at) const;
    void GenerateECCandCRC_512(Bytes page, uint32_t sector_at) const;

    const BadBlockMgr* m_scheme_p = nullptr;
    Identity m_identity;
    uint32_t m_swap_mode = LITTLE_ENDIAN_MODE;
    uint32_t m_table_offset = 0;
};
