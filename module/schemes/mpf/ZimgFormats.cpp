#include "module/schemes/mpf/ZimgFormats.h"

#include "module/ecc/Crc.h"
#include "module/ecc/HammingCodes.h"

namespace {

constexpr uint32_t CRC_OFFSET = ZimgBlockHead::BYTES - ZimgBlockHead::WORD_BYTES;

// In a sector's share of the spare area.
constexpr uint32_t TAG_OFFSET = 3;
constexpr uint32_t LP1617_OFFSET = 6;
constexpr uint8_t LP1617_BITS = 0x03; // of the code's last byte

constexpr uint32_t SIGNATURE_SPARE_OFFSET = 8;

} // namespace

ZimgBlockHead::ZimgBlockHead(Bytes buffer, uint32_t version) : m_bytes(buffer)
{
    FillBytes(m_bytes, 0);
    PutLe32(m_bytes, 0, version);
}

void ZimgBlockHead::PutDistance(uint32_t data_block, uint32_t distance) const
{
    PutLe32(m_bytes, WORD_BYTES * (data_block + 1), distance);
}

uint32_t ZimgBlockHead::Seal() const
{
    const uint32_t crc = ecc::crc32word(m_bytes.data(), CRC_OFFSET);
    PutLe32(m_bytes, CRC_OFFSET, crc);
    return crc;
}

void SetSpareECC(Bytes page, uint32_t main_bytes, ZimgPage kind)
{
    const size_t sectors = main_bytes / SECTOR_BYTES;
    const size_t share_bytes = (page.size() - main_bytes) / sectors;
    for (size_t sector = 0; sector < sectors; ++sector) {
        const uint8_t* const data = &page[sector * SECTOR_BYTES];
        const auto code =
            kind == ZimgPage::TABLE ? ecc::make_ecc_512(data) : ecc::EccGen3(data, false);
        const Bytes share = Slice(page, main_bytes + sector * share_bytes, share_bytes);
        PutBytes(share, 0, code);
        PutText(share, TAG_OFFSET, "AFM");
        PutU8(share, LP1617_OFFSET, code.back() & LP1617_BITS);
    }
}

MtdBbtPage ZimgTableLayout(uint32_t main_bytes)
{
    return {.signature_column = main_bytes + SIGNATURE_SPARE_OFFSET,
            .signature = BBT_PATTERN_VERSION};
}
