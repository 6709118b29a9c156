// The headers and maps that the GBBM2 schemes build for each part at power-up.
#include "module/schemes/samsung/GbbmScheme.h"

#include "platform/console.h"

namespace {

constexpr uint16_t UNLOCKED_MAP_VERSION = 1;

// The page that a small unlocked map's spare area names, whichever pages the map is in.
constexpr uint32_t UNLOCKED_MAP_PAGE = 2;

} // namespace

Bytes GbbmScheme::Special(uint32_t socket, SpecialPage special) const
{
    return Slice(m_SpecialPages, (special * MAX_SOCKET_NUM + socket) * PageBytes(), PageBytes());
}

bool GbbmScheme::PCBBufferGenerate()
{
    RequireKnownPageSize();
    FillBytes(m_SpecialPages);
    for (const uint32_t socket : SOCKETS) {
        CalculateReplacementBlks(socket);
        if (!MapsFit(socket)) {
            // This line counts the sockets from the other end than most.
            FailSocket(socket, Text(MAP_TOO_SMALL_LINE, m_bb_listed[socket], socket + 1));
            continue;
        }
        for (uint32_t special = 0; special <= m_style.last_special_page; ++special)
            BuildSpecialPage(socket, static_cast<SpecialPage>(special));
    }
    return NoSocketLeft();
}

void GbbmScheme::RequireKnownPageSize() const
{
    const uint32_t words = m_mainarea_sz_words;
    Require(words != SMALL_PAGE_WORDS / 2, "Under development.", ALG_ERROR_INCOMPATIBLE);
    if (words != SMALL_PAGE_WORDS && words != 2 * SMALL_PAGE_WORDS && words != 4 * SMALL_PAGE_WORDS)
        RefusePageSize();
}

void GbbmScheme::RefusePageSize() const
{
    dbgprintf("m_page_size = %d\n", m_mainarea_sz_words);
    Raise(ALG_ERROR_INCOMPATIBLE, "Not defined spare area.");
}

// A large page has a map sector for each of its halves.
uint32_t GbbmScheme::MapSectors() const
{
    return IsSmallPage() ? 1 : 2;
}

bool GbbmScheme::MapsFit(uint32_t socket) const
{
    const auto fits = [&](BlockRun area) {
        return area.first == area.end || CountBadBlocks(socket, area.first, area.end - 1) <=
                                             MapSectors() * gbbm::MAP_SECTOR_ENTRIES;
    };
    return m_bb_listed[socket] <= m_style.max_listed && fits(LockedArea()) && fits(UnlockedArea());
}

void GbbmScheme::BuildSpecialPage(uint32_t socket, SpecialPage special) const
{
    const Bytes page = Special(socket, special);
    PutContent(socket, special, page.first(MainBytes()));
    PutSpare(page, special);
    SwapUnlessFirmwareDoes(page);
}

void GbbmScheme::PutContent(uint32_t socket, SpecialPage special, Bytes main) const
{
    const uint32_t* const control = m_ControlBlock[socket];
    switch (special) {
    case UPCB1_HEADER:
        return gbbm::PutHeader(main, gbbm::UPCB_SIGNATURE, control[UPCB2]);
    case UPCB2_HEADER:
        return gbbm::PutHeader(main, gbbm::UPCB_SIGNATURE, control[UPCB1]);
    case LPCB_HEADER:
        return gbbm::PutHeader(main, gbbm::LPCB_SIGNATURE, control[m_style.named_by_lpcb]);
    case UNLOCKED_MAP:
        return PutMap(socket, UnlockedArea(), UNLOCKED_MAP_VERSION, main);
    case LOCKED_MAP:
        return PutMap(socket, LockedArea(), m_style.locked_map_version, main);
    case PARTITION_TABLE:
    case EPIA_PAGE:
        return PutOwnSector(special, main);
    }
}

void GbbmScheme::PutMap(uint32_t socket, BlockRun area, uint16_t version, Bytes main) const
{
    gbbm::MapWriter map(main.first(MapSectors() * SECTOR_BYTES), version);
    for (const BadBlkTable& entry : BadBlocks(socket)) {
        if (entry.bad_block >= area.first && entry.bad_block < area.end)
            map.Add(entry.bad_block, entry.replace_block - m_usRBAStartNo);
    }
}

void GbbmScheme::PutSpare(Bytes page, SpecialPage special) const
{
    const Bytes spare = page.subspan(MainBytes());
    if (!IsSmallPage()) {
        SetSpareAreaValuesLargeDW(page, spare, special);
    } else if (!IsWideBus() || m_style.wide_small_page == WideSmallPage::NARROW_BUS_SPARE) {
        SetSpareAreaValues(page, spare, special);
    } else if (DoublesSmallPages()) {
        gbbm::MarkChunk(spare);
        gbbm::MarkChunk(Slice(spare, SECTOR_SPARE_BYTES, SECTOR_SPARE_BYTES));
    }
}

// The page numbers are those of a flawless part, even when the control block has moved.
void GbbmScheme::SetSpareAreaValues(Bytes page, Bytes spare, SpecialPage special) const
{
    if (special == PARTITION_TABLE)
        return;

    std::optional<uint32_t> page_number;
    if (special == UPCB1_HEADER)
        page_number = m_usRBAStartNo * m_pages_per_blk;
    else if (special == UNLOCKED_MAP)
        page_number = m_usRBAStartNo * m_pages_per_blk + UNLOCKED_MAP_PAGE;
    else if (special == LPCB_HEADER)
        page_number = (m_dev_blocks - 1) * m_pages_per_blk;
    gbbm::PutSmallPageSpare(spare, page.data(), page_number);
}

void GbbmScheme::SetSpareAreaValuesLargeDW(Bytes, Bytes spare, SpecialPage special) const
{
    if (special > m_style.last_special_page) {
        dbgprintf("special_block = %d\n", special);
        Raise(ALG_ERROR_INCOMPATIBLE, "Not a special block.");
    }
    gbbm::MarkChunk(spare);
}
