// The table page of the first-generation i.MX controller.
#include "module/schemes/controller/GmpfHammingScheme.h"

#include "module/bbm/ControllerCodes.h"

namespace {

GmpfScheme::Style StyleWith(uint32_t table_copies)
{
    return {.table_copies = table_copies,
            .pre_programmed = static_cast<int>(table_copies),
            .bad_length = nullptr,
            .pre_program_line = "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d "};
}

} // namespace

GmpfHammingScheme::GmpfHammingScheme(const BB_SCHEME_PARAMS& params, uint32_t table_copies)
    : GmpfScheme(params, StyleWith(table_copies))
{}

MtdBbtPage GmpfHammingScheme::Layout() const
{
    return {.signature_column = m_mainarea_sz_words / 4};
}

// `column` counts as the target reads the page, the codes' place as it is stored.
bool GmpfHammingScheme::HasEntry(uint32_t column) const
{
    const uint32_t stored = IsWideBus() ? column ^ 1 : column;
    const uint32_t first = Layout().signature_column;
    return column < MainBytes() && (stored < first || stored >= first + IMX_TAG_BYTES);
}

bool GmpfHammingScheme::BadBlocksReadNotify()
{
    UpdateDebugLevel();
    if (GmpfScheme::BadBlocksReadNotify())
        return true;
    for (const uint32_t socket : SOCKETS) {
        if (IsProgramJob() && IsProgrammed(MainTableBlock()) && !HasFailed(socket))
            CheckEntries(socket);
    }
    return false;
}

void GmpfHammingScheme::CheckEntries(uint32_t socket)
{
    for (const BadBlkTable& entry : BadBlocks(socket)) {
        if (HasEntry(Layout().bitmap.Column(entry.bad_block)))
            continue;
        FailSocket(socket, Text("The BB table has no entry for bad block %d on DUT%d",
                                entry.bad_block, Shown(socket)));
        return;
    }
}

// Only a blank block is left without a place. A stream cannot see that it is blank and would fail
// the socket, unless the socket is given no page. It takes pages per socket only from a scheme that
// writes them over the window, which changes nothing here.
void GmpfHammingScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                    uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    GmpfScheme::PageDataGet(block, page, mode, data, window);
    m_block_map.LeaveOutUnmapped(block, mode, data);
    if (mode == DATA_MODE_SET)
        FillBytes(ImagePage(block, page, window));
}

void GmpfHammingScheme::BuildTable(uint32_t socket, BBT_COPY_E copy) const
{
    const MtdBbtPage layout = Layout();
    const Bytes page = m_page_buf.Page(socket);
    layout.PutSignature(page, copy);
    for (const BadBlkTable& entry : BadBlocks(socket)) {
        if (HasEntry(layout.bitmap.Column(entry.bad_block)))
            layout.bitmap.MarkBad(page, entry.bad_block);
    }
    SwapIfWideBus(page);

    PutImxHammingCodes(page, layout.signature_column);
}

int GmpfHammingScheme::BB_TableAnalyzeResult(int index, uint16_t** data)
{
    if (index == 0)
        Log("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index, m_mainarea_sz_words);
    UpdateDebugLevel();
    return GmpfScheme::BB_TableAnalyzeResult(index, data);
}

void GmpfHammingScheme::AnalyzeTablePage(const BbtPlace& place, Bytes page)
{
    const std::optional<BBT_COPY_E> copy = Layout().CopyIn(page);
    const bool wants_mirror = IsGeneratedTable(MirrorBlock()) && !m_read_back.Found(place.socket);
    if (!copy || (copy == BBT_MIRROR && !wants_mirror))
        return;
    m_read_back.LogSignature(place, 2);

    for (uint32_t column = 0; column < MainBytes(); ++column) {
        if (!HasEntry(column))
            page[column] = ERASED_BYTE;
    }
    // The debug level doubles as the operator's choice whether to renew a table that calls its own
    // block bad.
    if (m_read_back.Take(place, page, Layout().bitmap) && m_debug_level != 0)
        m_read_back.SwitchLogged(place, MainTableBlock(), m_debug_level >= 2);
}
