#include "module/bbm/RelocationScheme.h"

#include "module/ecc/BchCodes.h"

#include <algorithm>

namespace {

constexpr uint32_t BOOT_ROM_ECC_SPARE_OFFSET = 32;

} // namespace

void RelocationScheme::Initialize()
{
    BadBlockMgr::Initialize();
    Require(m_spare_sz_bytes == LARGE_SPARE_BYTES, LARGE_PAGES_ONLY);
}

void RelocationScheme::SetUpPool(const Pool& pool)
{
    m_pool = pool;
    Deselect(m_dev_blocks - pool.blocks, pool.blocks);
    CommitSelection();
    m_table_page = SocketPages(*this, 1, "No Enough memory allocated\n");
}

uint32_t RelocationScheme::NumBlocksProgGet()
{
    return std::min(m_img_blocks, m_dev_blocks - m_pool.blocks);
}

void RelocationScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    RequireInRange(block < m_dev_blocks);
    TranslateByReplacement(block, phys);
}

bool RelocationScheme::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    for (const uint32_t socket : SOCKETS) {
        m_table_page.Fresh(socket);
        if (!FitsPool(socket))
            FailForTooManyBadBlocks(socket);
        else if (IsKnownBus())
            Relocate(socket);
        else
            ReportUnsupportedBus();
    }
    CheckOwnBlocks();
    return NoSocketLeft();
}

// The socket is still translated along with the others.
void RelocationScheme::FailForTooManyBadBlocks(uint32_t socket)
{
    FailSocket(socket,
               Text(TOO_MANY_BAD_BLOCKS_LINE, m_bb_listed[socket], Shown(socket), m_pool.blocks));
    for (BadBlkTable& entry : BadBlocks(socket))
        entry.replace_block = entry.bad_block;
}

// A block that the boot ROM could not find again has no home, so data in it fails the socket.
void RelocationScheme::Relocate(uint32_t socket)
{
    NrRelocationTable table(m_table_page.Page(socket), IsWideBus());
    uint32_t replacement = m_pool.end;
    uint32_t rank = 0;
    for (BadBlkTable& entry : BadBlocks(socket)) {
        replacement = Replacement(socket, rank++, replacement);
        const bool listed = entry.bad_block < m_pool.end - m_pool.blocks;
        table.Add(entry.bad_block, listed ? replacement : NrRelocationTable::NO_REPLACEMENT);
        entry.replace_block = listed && replacement < m_dev_blocks ? replacement : NO_BLOCK;
    }
}

uint32_t RelocationScheme::Replacement(uint32_t socket, uint32_t rank, uint32_t previous) const
{
    if (!m_pool.upward_from)
        return GoodBlockBelow(socket, previous);
    const uint32_t start = *m_pool.upward_from;
    return rank < NO_BLOCK - start ? SkipBadBlocks(socket, start + rank, start) : NO_BLOCK;
}

void RelocationScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                   uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || page != m_pages_per_blk - 1)
        return;

    const auto table_bytes = static_cast<uint32_t>(NrRelocationTable::BytesFor(m_pool.blocks));
    const Bytes rest = Slice({data[0], PageBytes()}, table_bytes, PageBytes() - table_bytes);
    for (const uint32_t socket : SOCKETS) {
        if (!FitsPool(socket))
            continue;
        PutBytes(m_table_page.Page(socket), table_bytes, rest);
        ProtectTablePage(m_table_page.Page(socket));
    }
    m_table_page.HandOut(mode, data);
}

void RelocationScheme::PutBootRomEcc(Bytes page, ConstBytes covered) const
{
    auto code = ecc::CalBootRomEcc(ConstSlice(covered, 0, ecc::BOOT_ROM_ECC_UNIT_BYTES).data());
    std::ranges::reverse(code);
    SwapIfWideBus(code);
    PutBytes(page, MainBytes() + BOOT_ROM_ECC_SPARE_OFFSET, code);
}
