#include "module/bbm/BlockMap.h"

#include <algorithm>
#include <numeric>

BlockMap::BlockMap(const BadBlockMgr& scheme, const char* refusal, SourceLine line)
    : m_scheme_p(&scheme), m_blocks(scheme.DeviceBlocks()),
      m_entries(scheme.Allocate(uint64_t{m_blocks} * MAX_SOCKET_NUM, NO_BLOCK, refusal, line))
{}

BlockMap::BlockMap(const BadBlockMgr& scheme, FirmwareBuffer<uint32_t> entries)
    : m_scheme_p(&scheme), m_blocks(entries.size() / MAX_SOCKET_NUM), m_entries(std::move(entries))
{}

std::span<uint32_t> BlockMap::Entries(uint32_t socket) const
{
    return m_entries.span().subspan(socket * m_blocks, m_blocks);
}

uint32_t BlockMap::Get(uint32_t socket, uint32_t block) const
{
    return block < m_blocks ? Entries(socket)[block] : NO_BLOCK;
}

void BlockMap::Set(uint32_t socket, uint32_t block, uint32_t phys, SourceLine line)
{
    m_scheme_p->RequireInRange(block < m_blocks, line);
    Entries(socket)[block] = phys;
}

void BlockMap::Translate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) const
{
    for (const uint32_t socket : SchemeKit::SOCKETS)
        phys[socket] = Get(socket, block);
}

void BlockMap::LeaveOutUnmapped(uint32_t block, BadBlockMgr::DATA_MODE_E& mode,
                                uint8_t* data[MAX_SOCKET_NUM]) const
{
    for (const uint32_t socket : SchemeKit::SOCKETS) {
        if (Get(socket, block) == NO_BLOCK)
            BadBlockMgr::LeaveOut(socket, mode, data);
    }
}

void BlockMap::Fill(uint32_t socket, uint32_t phys)
{
    std::ranges::fill(Entries(socket), phys);
}

void BlockMap::SetIdentity(uint32_t socket)
{
    const std::span<uint32_t> entries = Entries(socket);
    std::iota(entries.begin(), entries.end(), 0u);
}

// One merged walk: the scan reports the bad blocks in ascending order.
uint32_t BlockMap::SetSkipping(uint32_t socket, uint32_t first, uint32_t count, uint32_t first_phys,
                               SourceLine line)
{
    const auto bad_blocks = m_scheme_p->BadBlocks(socket);
    auto next_bad = bad_blocks.begin();
    uint32_t phys = first_phys;
    for (uint32_t i = 0; i < count; ++i) {
        for (; next_bad != bad_blocks.end() && next_bad->bad_block <= phys; ++next_bad) {
            if (next_bad->bad_block == phys)
                ++phys;
        }
        Set(socket, first + i, phys++, line);
    }
    return phys;
}
