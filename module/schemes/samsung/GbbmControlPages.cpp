// The pages of the GBBM2 schemes' control blocks, put together from the special pages.
#include "module/schemes/samsung/GbbmScheme.h"

#include "platform/console.h"

namespace {

constexpr uint32_t TRACED_BLOCK = 511;

// Of a control block with small pages. The first two take two pages each, or a doubled one.
enum SmallPageContent : uint32_t { HEADER, SECOND_SECTOR, MAP };
constexpr uint32_t DOUBLED_PAGES_IN_USE = 4;

enum LargePage : uint32_t { HEADER_PAGE, MAP_PAGE };

} // namespace

struct GbbmScheme::PageRequest {
    uint32_t block;
    uint32_t page;
    ControlBlock control;
    DATA_MODE_E& mode;
    uint8_t** data;
    ImagePageInfo& window;

    SpecialPage Header() const
    {
        return control == LPCB1 ? LPCB_HEADER : control == UPCB1 ? UPCB1_HEADER : UPCB2_HEADER;
    }

    SpecialPage Map() const { return control == LPCB1 ? LOCKED_MAP : UNLOCKED_MAP; }
};

void GbbmScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                             uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    RequireInRange(block < NumBlocksProgGet() && page < m_pages_per_blk);
    if (block < m_UBABlocks)
        return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block == TRACED_BLOCK && m_style.has_partition_table)
        dbgprintf("block_num = 511, blk_num = %d\n", block - m_UBABlocks);

    const PageRequest request{block, page, ControlBlockOf(block), mode, data, window};
    if (request.control < UPCB1)
        ServeBlank(request, DATA_MODE_GANG);
    else if (request.control == LPCB2)
        ServeBlank(request);
    else if (IsSmallPage())
        ServeSmallPage(request);
    else
        ServeLargePage(request);
}

void GbbmScheme::ServeBlank(const PageRequest& request, DATA_MODE_E mode) const
{
    HandOutToAll(m_BlankPage_p.data(), request.mode, request.data);
    request.mode = mode;
}

bool GbbmScheme::DoublesSmallPages() const
{
    return IsWideBus() && m_style.wide_small_page == WideSmallPage::DOUBLED;
}

void GbbmScheme::ServeSmallPage(const PageRequest& request)
{
    if (request.control == UPCB2)
        return ServeBlank(request);
    if (DoublesSmallPages() && request.page >= DOUBLED_PAGES_IN_USE)
        return ServeBlank(request, DATA_MODE_GANG);

    const uint32_t content = DoublesSmallPages() ? request.page : request.page / 2;
    if (content == HEADER)
        ServeSpecial(request, request.Header());
    else if (content >= MAP)
        ServeSpecial(request, request.Map());
    else if (request.control != LPCB1)
        ServeBlank(request);
    else if (m_style.has_partition_table)
        ServeSpecial(request, PARTITION_TABLE);
    else
        BadBlockMgr::PageDataGet(request.block, request.page, request.mode, request.data,
                                 request.window);
}

void GbbmScheme::ServeSpecial(const PageRequest& request, SpecialPage special) const
{
    for (const uint32_t socket : SOCKETS) {
        const Bytes page = m_ComposePage.Page(socket);
        PutBytes(page, 0, Special(socket, special));
        if (DoublesSmallPages())
            PutBytes(page, SECTOR_BYTES, Sector(page, 0));
    }
    m_ComposePage.HandOut(request.mode, request.data);
}

// A page size is refused only here, so that such a part's user area can still be read.
void GbbmScheme::ServeLargePage(const PageRequest& request)
{
    Require(m_style.serves_2048_words || m_mainarea_sz_words != LARGE_PAGE_WORDS,
            "Under development.", ALG_ERROR_INCOMPATIBLE);
    if (MainBytes() != LARGE_MAIN_BYTES || m_spare_sz_bytes < LARGE_SPARE_BYTES)
        RefusePageSize();

    if (request.page > MAP_PAGE)
        return ServeBlank(request, m_style.large_blank_mode);
    if (request.control == UPCB2 && !WritesSecondUpcb())
        return ServeBlank(request);

    if (request.page == HEADER_PAGE)
        ComposeHeaderPages(request);
    else
        ComposeMapPages(request);
    m_ComposePage.HandOut(request.mode, request.data);
}

ConstBytes GbbmScheme::HeaderBackground(uint32_t block, ImagePageInfo& window)
{
    if (ControlBlockOf(block) == LPCB1 && !m_style.has_partition_table)
        return ImagePage(block, HEADER_PAGE, window);
    return m_BlankPage_p.span();
}

void GbbmScheme::ComposeHeaderPages(const PageRequest& request)
{
    const ConstBytes background = HeaderBackground(request.block, request.window);
    for (const uint32_t socket : SOCKETS) {
        const Bytes page = m_ComposePage.Page(socket);
        PutBytes(page, 0, background);
        PutHalf(page, gbbm::FIRST_HALF, Special(socket, request.Header()));
        if (request.control != LPCB1)
            PutUpcbSecondHalf(socket, page);
        else if (m_style.has_partition_table)
            PutHalf(page, gbbm::SECOND_HALF, Special(socket, PARTITION_TABLE));
    }
}

void GbbmScheme::ComposeMapPages(const PageRequest& request) const
{
    for (const uint32_t socket : SOCKETS) {
        const Bytes page = m_ComposePage.Fresh(socket);
        const Bytes map = Special(socket, request.Map());
        PutHalf(page, gbbm::FIRST_HALF, map);
        PutHalf(page, gbbm::SECOND_HALF, map, 1);
    }
}

void GbbmScheme::PutHalf(Bytes page, gbbm::Half half, Bytes source, uint32_t sector) const
{
    PutBytes(Sector(page, half), 0, Sector(source, sector));
    PutBytes(gbbm::Chunk(page, half), 0, gbbm::Chunk(source, 0));
    CompleteHalf(page, half);
}

void GbbmScheme::CompleteHalf(Bytes page, gbbm::Half half) const
{
    PutSectorCode(Sector(page, half), gbbm::Chunk(page, half));
    PutBytes(Sector(page, half + 1), 0, Sector(page, half));
    PutBytes(gbbm::Chunk(page, half + 1), 0, gbbm::Chunk(page, half));
}
