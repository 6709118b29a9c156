#include "module/schemes/mpf/MixedStyleMap.h"

#include "module/ecc/ReedSolomonCodes.h"
#include "platform/console.h"

namespace {

constexpr uint32_t BLOCKS_PER_SECTOR = SECTOR_BYTES * BbtBitmap::BLOCKS_PER_BYTE;
constexpr uint32_t CODE_OFFSET = 518;
constexpr uint32_t VERSION_SECTOR = 1;
constexpr uint32_t VERSION_OFFSET = 512;
constexpr uint8_t VERSION = 0x01;

constexpr MtdBbtPage LAYOUT = {
    .signature_column = 514,
    .signature = BBT_PATTERN,
    .bitmap = {.run_bytes = SECTOR_BYTES, .gap_bytes = SECTOR_SPARE_BYTES},
};

} // namespace

void MixedStyleMap::Allocate(FlashProgAPI& api)
{
    m_TablePage_p = SocketPages(m_scheme);
    m_TableFoundPage = m_scheme.Allocate<uint8_t>(PagesPerCopy());
    m_BadBlockInfo_p = FirmwareBuffer<uint8_t>(api, m_scheme.DeviceBlocks());
    m_scheme.Assert(static_cast<bool>(m_BadBlockInfo_p), "assert failed: m_BadBlockInfo_p");
}

uint32_t MixedStyleMap::PagesPerCopy() const
{
    return DivideRoundingUp(BbtBitmap::BytesFor(m_scheme.DeviceBlocks()), m_scheme.MainBytes());
}

uint32_t MixedStyleMap::FirstBlock(uint32_t page, uint32_t sector) const
{
    return page * m_scheme.MainBytes() * BbtBitmap::BLOCKS_PER_BYTE + sector * BLOCKS_PER_SECTOR;
}

uint8_t* MixedStyleMap::Build(uint32_t socket, const uint8_t* image_page, uint32_t page,
                              BBT_COPY_E copy) const
{
    const Bytes bytes = m_TablePage_p.Page(socket);
    PutBytes(bytes, 0, {image_page, bytes.size()});
    m_scheme.SwapIfWideBus(bytes);
    LAYOUT.PutSignature(bytes, copy);

    for (uint32_t index = 0; index < m_scheme.StoredSectors(); ++index) {
        const Bytes sector = StoredSector(bytes, index);
        FillBytes(sector.first(SECTOR_BYTES));
        if (index == VERSION_SECTOR)
            PutU8(sector, VERSION_OFFSET, VERSION);
        for (const BadBlockMgr::BadBlkTable& entry : m_scheme.BadBlocks(socket)) {
            const uint32_t place = entry.bad_block - FirstBlock(page, index);
            if (place < BLOCKS_PER_SECTOR)
                LAYOUT.bitmap.MarkBad(sector, place);
        }
        PutBytes(sector, CODE_OFFSET, ecc::MixedStyleRsEcc(sector.data()));
    }
    m_scheme.SwapIfWideBus(bytes);
    return bytes.data();
}

void MixedStyleMap::BeginScan() const
{
    m_TableFoundPage.Fill(0);
    m_BadBlockInfo_p.Fill(0);
}

// The code only detects errors here: another copy stands in for a damaged page.
bool MixedStyleMap::IsIntact(Bytes bytes, uint32_t page) const
{
    if (!LAYOUT.CopyIn(bytes)) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        return false;
    }
    for (uint32_t index = 0; index < m_scheme.StoredSectors(); ++index) {
        if (FirstBlock(page, index) > m_scheme.DeviceBlocks())
            break;
        const Bytes sector = StoredSector(bytes, index);
        if (!std::ranges::equal(ecc::MixedStyleRsEcc(sector.data()), sector.subspan(CODE_OFFSET))) {
            dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
            return false;
        }
    }
    return true;
}

void MixedStyleMap::Take(uint32_t socket, const uint16_t* words, uint32_t page) const
{
    const Bytes bytes = m_TablePage_p.Page(socket);
    m_scheme.BBTable_Flexmemcpy(bytes.data(), words);
    m_scheme.SwapIfWideBus(bytes);
    if (!IsIntact(bytes, page))
        return;

    const uint32_t first = FirstBlock(page, 0);
    const uint32_t end =
        std::min(FirstBlock(page, m_scheme.StoredSectors()), m_scheme.DeviceBlocks());
    for (uint32_t block = first; block < end; ++block) {
        if (LAYOUT.bitmap.Entry(bytes, block - first) != BbtBitmap::ENTRY_GOOD)
            m_BadBlockInfo_p[block] |= 1 << socket;
    }
    m_TableFoundPage[page] |= 1 << socket;
}

int MixedStyleMap::HandOver(uint8_t* info) const
{
    const auto lacks_a_page = [this](uint32_t socket) {
        return m_scheme.IsActive(socket) &&
               std::ranges::any_of(m_TableFoundPage,
                                   [&](uint8_t found) { return !((found >> socket) & 1); });
    };
    if (info == nullptr || std::ranges::any_of(SchemeKit::SOCKETS, lacks_a_page))
        return 0;
    std::ranges::copy(m_BadBlockInfo_p, info);
    return 1;
}
