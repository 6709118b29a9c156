// Writes and reads the Lexmark table.
#include "module/schemes/ffs/LexmarkTable.h"

#include "module/ecc/Crc.h"
#include "module/ecc/HammingCodes.h"

#include <bit>

namespace {

constexpr uint32_t SMALL_PAGE_TABLE_OFFSET = 15360;
constexpr uint32_t LARGE_PAGE_TABLE_OFFSET = 130048;

constexpr size_t IDS_AT = 68;
constexpr size_t BLOCK_WORDS_AT = 72;
constexpr size_t DEVICE_WORDS_AT = 76;
constexpr size_t BAD_BLOCK_LIMIT_AT = 104;
constexpr size_t TABLE_OFFSET_AT = 108;
constexpr size_t PAGE_BYTES_AT = 132;

constexpr uint32_t FIELD_BYTES = 4;
constexpr int HALF_BITS = 16;
constexpr uint32_t HALF_MASK = 0xFFFF; // as a bad block: an empty entry

// The entries fill one coded sector at most. Only the first of them may have gaps.
constexpr uint32_t SECTOR_ENTRIES = SECTOR_BYTES / FIELD_BYTES;
constexpr uint32_t SMALL_PAGE_ENTRIES = 88;
constexpr uint32_t ALWAYS_READ_ENTRIES = 64;

constexpr size_t CRC_AT = 1;
constexpr size_t HAMMING_AT = 4;
constexpr uint32_t CODE_COPIES = 3;

} // namespace

LexmarkTable::LexmarkTable(const BadBlockMgr& scheme, const Identity& identity, uint32_t swap_mode)
    : m_scheme_p(&scheme), m_identity(identity), m_swap_mode(swap_mode),
      m_table_offset(scheme.MainBytes() == SMALL_MAIN_BYTES ? SMALL_PAGE_TABLE_OFFSET
                                                            : LARGE_PAGE_TABLE_OFFSET)
{
    scheme.Require(
        (scheme.MainBytes() == SMALL_MAIN_BYTES || scheme.MainBytes() == LARGE_MAIN_BYTES) &&
            EntriesPage() < scheme.PagesPerBlock() &&
            SpareAt(EntriesAt()) + SECTOR_SPARE_BYTES <= scheme.PageBytes(),
        "Block 0 has no place for the table on this device.", ALG_ERROR_INCOMPATIBLE);
}

uint32_t LexmarkTable::MaxEntries() const
{
    return m_scheme_p->MainBytes() == SMALL_MAIN_BYTES ? SMALL_PAGE_ENTRIES : SECTOR_ENTRIES;
}

void LexmarkTable::PutHeader(Bytes page) const
{
    const BadBlockMgr& scheme = *m_scheme_p;
    const uint32_t block_words = scheme.MainBytes() / scheme.WordBytes() * scheme.PagesPerBlock();
    PutField(page, IDS_AT, (m_identity.mfr_id & 0xFF) | (m_identity.dev_id & 0xFF) << 8);
    PutField(page, BLOCK_WORDS_AT, block_words);
    PutField(page, DEVICE_WORDS_AT, block_words * scheme.DeviceBlocks());
    PutField(page, BAD_BLOCK_LIMIT_AT, m_identity.blk_bad_max);
    PutField(page, TABLE_OFFSET_AT, m_table_offset);
    PutField(page, PAGE_BYTES_AT, scheme.MainBytes());
    GenerateECCandCRC_512(page, 0);
}

void LexmarkTable::PutEntries(Bytes page, std::span<const BadBlockMgr::BadBlkTable> entries) const
{
    for (size_t at = EntriesAt(); const BadBlockMgr::BadBlkTable& entry : entries) {
        PutField(page, at, entry.bad_block << HALF_BITS | (entry.replace_block & HALF_MASK));
        at += FIELD_BYTES;
    }
    GenerateECCandCRC_512(page, EntriesAt());
}

void LexmarkTable::TakeBadBlocks(ConstBytes page, uint32_t socket, Bytes info) const
{
    bool gap_seen = false;
    for (uint32_t i = 0; i < (gap_seen ? ALWAYS_READ_ENTRIES : SECTOR_ENTRIES); ++i) {
        const uint32_t block = GetField(page, EntriesAt() + i * FIELD_BYTES) >> HALF_BITS;
        if (block == HALF_MASK)
            gap_seen = true;
        else if (block < info.size())
            info[block] |= 1 << socket;
    }
}

void LexmarkTable::PutField(Bytes page, size_t at, uint32_t value) const
{
    if (m_swap_mode == LITTLE_ENDIAN_MODE)
        PutLe32(page, at, value);
    else if (m_swap_mode == HIGH_HALF_FIRST)
        PutLe32(page, at, std::rotl(value, HALF_BITS));
    else
        PutBe32(page, at, value);
}

uint32_t LexmarkTable::GetField(ConstBytes page, size_t at) const
{
    if (m_swap_mode == LITTLE_ENDIAN_MODE)
        return GetLe32(page, at);
    if (m_swap_mode == HIGH_HALF_FIRST)
        return std::rotl(GetLe32(page, at), HALF_BITS);
    return GetBe32(page, at);
}

uint32_t LexmarkTable::SpareAt(uint32_t sector_at) const
{
    return m_scheme_p->MainBytes() + sector_at / SECTOR_BYTES * SECTOR_SPARE_BYTES;
}

// The codes are over the sector with the bytes of each field reversed. It is reversed in place for
// them, and back.
void LexmarkTable::GenerateECCandCRC_512(Bytes page, uint32_t sector_at) const
{
    const Bytes sector = Slice(page, sector_at, SECTOR_BYTES);
    const auto reverse_fields = [&] {
        for (size_t at = 0; at < sector.size(); at += FIELD_BYTES)
            PutBe32(sector, at, GetLe32(sector, at));
    };
    reverse_fields();
    const uint16_t crc = ecc::Crc16Mcrf4xx(sector.data(), sector.size());
    const auto hamming = ecc::OddEvenWords(sector.data(), sector.size());
    reverse_fields();

    const Bytes spare = Slice(page, SpareAt(sector_at), SECTOR_SPARE_BYTES);
    PutU8(spare, 0, 0x00);
    for (uint32_t copy = 0; copy < CODE_COPIES; ++copy) {
        PutU8(spare, CRC_AT + copy, crc);
        PutBytes(spare, HAMMING_AT + copy * hamming.size(), hamming);
    }
}
