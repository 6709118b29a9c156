// The replacements and the table of the LGE schemes.
#include "module/schemes/ffs/LgeScheme.h"

#include "module/schemes/ffs/ReservedArea.h"
#include "platform/console.h"

namespace {

constexpr size_t COUNT_AT = 4;
constexpr size_t REDIRECT_AT = 8;
constexpr size_t ENTRIES_AT = 12;
constexpr size_t ENTRY_BYTES = 8;
constexpr size_t REPLACEMENT_AT = 4;

} // namespace

void LgeScheme::SetUp(uint32_t uba_start, uint32_t rba_start, const char* no_blank_page)
{
    SetUpAreas(uba_start, rba_start, m_dev_blocks - rba_start);
    Require(CodedSectors() * STORED_SECTOR_BYTES <= PageBytes(),
            "Spare area is too small for the ECC.", ALG_ERROR_INCOMPATIBLE);
    m_PBankpage = Allocate<uint8_t>(PageBytes(), 0x00, no_blank_page);
    EncodePage(m_PBankpage);
}

std::span<BadBlockMgr::BadBlkTable> LgeScheme::ReplacedBlocks(uint32_t socket) const
{
    return BadBlocks(socket).first(CountBadBlocks(socket, 0, m_usRBAStart - 1));
}

// No more blocks are listed than reserved, so each finds a replacement.
void LgeScheme::PlaceReplacements(uint32_t socket, uint32_t counted_end)
{
    if (IsListedBad(socket, 0))
        FailSocket(socket, Text("0 block is bad block on DUT%d \n", Shown(socket)));

    BadBlkInfo& info = m_stBadBlkInfo[socket];
    info.dwBadBlkCnt = CountBadBlocks(socket, 0, counted_end - 1);
    for (BadBlkTable& bad : ReplacedBlocks(socket))
        Replace(socket, bad);
    dbgprintf("m_stBadBlkInfo[skt].dwBadBlkCnt : %4X (%4X)\n", info.dwBadBlkCnt, info.dwBadBlkCnt);
    dbgprintf("m_stBadBlkInfo[skt].dwReDirectBlkIdx : %4X (%4X)\n", info.dwReDirectBlkIdx,
              info.dwReDirectBlkIdx);
}

void LgeScheme::FillMap(uint32_t socket, uint32_t shift)
{
    for (uint32_t block = 0; block < m_dev_blocks; ++block)
        dwBlockMap.Set(socket, block, block + shift);
    for (const BadBlkTable& bad : ReplacedBlocks(socket)) {
        if (bad.bad_block < shift)
            continue;
        dwBlockMap.Set(socket, bad.bad_block - shift, bad.replace_block);
        dbgprintf("Skt#%d: Reserved alloc Blk#%d to Blk#%d\n", socket, bad.bad_block,
                  bad.replace_block);
    }
}

void LgeScheme::BuildTablePage(uint32_t socket)
{
    const Bytes page = m_BBTPage.Fresh(socket, 0, 0x00);
    const auto entries = ReplacedBlocks(socket);
    if (ENTRIES_AT + entries.size() * ENTRY_BYTES > MainBytes()) {
        FailSocket(socket, MapTooSmallLine(m_bb_listed[socket], socket));
        return;
    }

    const auto put = m_format.put_field;
    put(page, 0, m_format.signature);
    put(page, COUNT_AT, m_stBadBlkInfo[socket].dwBadBlkCnt);
    put(page, REDIRECT_AT, m_stBadBlkInfo[socket].dwReDirectBlkIdx);
    for (size_t at = ENTRIES_AT; const BadBlkTable& bad : entries) {
        put(page, at, bad.bad_block);
        put(page, at + REPLACEMENT_AT, bad.replace_block);
        at += ENTRY_BYTES;
    }
    EncodePage(page);
}

void LgeScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                            uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    RbaScheme::PageDataGet(block, page, mode, data, window);
    if (page != 0 && IsTableBlock(block))
        HandOutToAll(m_PBankpage.data(), mode, data);
}
