// What the first program call of a power cycle writes into bad blocks: marks in those that the
// scheme has declared bad, and the zeros or marks that some targets want in every bad block of the
// part, whichever blocks the job selects. A page is written only on a socket where it is bad.
#include "module/stdnand/StdNand.h"

#include "platform/console.h"

#include <algorithm>

namespace {

constexpr uint32_t ZEROED_PAGES = 2;

// A large page marked as if it were four small ones: byte 5 of each 16 spare bytes.
constexpr uint32_t LARGE_PAGE_MAIN_WORDS = 2048;
constexpr uint32_t MARK_BYTES[] = {2053, 2069, 2085, 2101};

} // namespace

std::span<const uint32_t> StdNand::NewBadBlocks(uint32_t socket) const
{
    if (!HasSocket(ActiveSockets(), socket) || m_NewBadBlockCount_p[socket] <= 0)
        return {};
    return {m_NewBadBlockList_p[socket], static_cast<size_t>(m_NewBadBlockCount_p[socket])};
}

void StdNand::AddNewBadBlocksToTable(uint8_t* table) const
{
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (const uint32_t block : NewBadBlocks(s)) {
            RequireDeviceBlock(block);
            table[block] |= 1 << s;
        }
    }
}

void StdNand::WriteNewBadBlocks()
{
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    ResetDeviceOrRaise();
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (const uint32_t block : NewBadBlocks(s)) {
            if (!HasSocket(m_InitialBadBlockInfo_p[block], s))
                WriteNewBadBlock(s, block);
        }
    }
    dbgprintf("\n");
    ResetDeviceOrRaise();
}

void StdNand::WriteNewBadBlock(uint32_t socket, uint32_t block)
{
    dbgprintf("DUT%d-%d, ", socket, block);
    const BlockPlace place = PlaceOfDeviceBlock(block);
    ForEachDieOf(place, [&] {
        for (int page = 0; page < m_NewBadBlockMarkPages; ++page)
            PageProgramDut(socket, block, place.die_blocks, page, m_NewBadBlockMarkData_p.data(),
                           m_PageWords, true);
        return ALG_RESULT_OK;
    });
}

void StdNand::FillBadBlock()
{
    const auto zeros = TakeBuffer<uint8_t>(m_PageBytes, 0);
    WriteIntoBadBlocks(zeros.data(), ZEROED_PAGES, true, m_BadBlocksWritten.filled);
}

void StdNand::MarkBadBlock()
{
    if (m_MainWords != LARGE_PAGE_MAIN_WORDS)
        Raise(ALG_ERROR_INCOMPATIBLE, ThisLine(),
              "MarkBadBlock() can only run with large page device!");

    const auto page = TakeBuffer<uint8_t>(m_PageBytes, ERASED_BYTE);
    for (const uint32_t offset : MARK_BYTES) {
        if (offset < page.size())
            page[offset] = 0;
    }
    WriteIntoBadBlocks(page.data(), m_PagesPerBlk, false, m_BadBlocksWritten.marked);
    ResetDevice();
}

// A block that a program pass erases itself is left to its scheme on the sockets where it is bad:
// the pass erases whatever stands there, and the scheme writes it then. Once a page is left without
// data, no block after it counts as written: a stop leaves every page after it so.
void StdNand::WriteIntoBadBlocks(const uint8_t* data, uint32_t pages, bool may_erase,
                                 uint32_t& written)
{
    const FirmwareBuffer<uint8_t> own_homes = OwnBlockHomes();
    uint32_t walked = 0;
    bool whole = true;
    ForEachDeviceBlock([&](uint32_t block) {
        if (walked++ < written)
            return ALG_RESULT_OK;
        const uint8_t own = block < own_homes.size() ? own_homes[block] : 0;
        const uint8_t bad = BadSockets(block) & ~own;
        const bool block_written =
            bad == 0 || WriteIntoBadBlock(block, bad, data, pages, may_erase);
        whole = whole && block_written;
        if (whole)
            written = walked;
        return ALG_RESULT_OK;
    });
    if (whole)
        written = ALL_WRITTEN;
}

bool StdNand::WriteIntoBadBlock(uint32_t block, uint8_t sockets, const uint8_t* data,
                                uint32_t pages, bool may_erase)
{
    const BlockPlace place = PlaceOfDeviceBlock(block);
    if (may_erase && m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1) {
        // A bad block may well fail to erase: only the end is awaited.
        const SocketScope bad_sockets(*this, sockets);
        if (StartErase(block, place.die_blocks))
            BusyWait(m_DevParms_p->erase_timeout, AlgorithmTypes::ERASE, 0, false);
    }

    bool whole = true;
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t page = 0; HasSocket(sockets, s) && page < pages; ++page) {
            if (PageProgramDut(s, block, place.die_blocks, page, data, m_PageWords) != PAGE_WRITTEN)
                whole = false;
        }
    }
    return whole;
}
