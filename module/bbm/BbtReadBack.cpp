#include "module/bbm/BbtReadBack.h"

#include <algorithm>

namespace {

constexpr FailReport MIXED_PARTS = {.address = 0x4242};

} // namespace

void BbtReadBack::Allocate()
{
    m_ReadBuf = m_scheme.Allocate<uint8_t>(m_scheme.PageBytes());
    m_BbtBadInfo = m_scheme.Allocate<uint8_t>(m_scheme.DeviceBlocks());
}

int BbtReadBack::Begin()
{
    m_BbtBadInfo.Fill(0);
    m_BbtFoundIndex = NOT_FOUND;
    std::fill_n(m_BbtFound, MAX_SOCKET_NUM, false);
    return 1;
}

Bytes BbtReadBack::Flexmemcpy(const uint16_t* words)
{
    m_scheme.Require(m_scheme.IsKnownBus(), "Flexmemcpy Error\n");
    m_scheme.BBTable_Flexmemcpy(m_ReadBuf.data(), words);
    m_scheme.SwapIfWideBus(m_ReadBuf);
    return m_ReadBuf;
}

bool BbtReadBack::Take(const BbtPlace& place, ConstBytes page, const BbtBitmap& bitmap,
                       uint32_t limit)
{
    const uint32_t blocks =
        std::min({limit, m_BbtBadInfo.size(), m_scheme.MainBytes() * BbtBitmap::BLOCKS_PER_BYTE});
    bool lists_own_block = false;
    for (uint32_t block = 0; block < blocks; ++block) {
        if (!bitmap.IsBad(page, block))
            continue;
        if (block == place.block)
            lists_own_block = true;
        else
            m_BbtBadInfo[block] |= 1 << place.socket;
    }
    m_BbtFound[place.socket] = true;
    m_BbtFoundIndex = place.index;
    return lists_own_block;
}

bool BbtReadBack::AnyActiveWithoutTable() const
{
    return std::ranges::any_of(SchemeKit::SOCKETS, [this](uint32_t socket) {
        return m_scheme.IsActive(socket) && !Found(socket);
    });
}

int BbtReadBack::HandOver(uint8_t* info)
{
    if (info == nullptr || m_BbtFoundIndex == NOT_FOUND)
        return 0;
    for (const uint32_t socket : SchemeKit::SOCKETS) {
        if (m_scheme.IsActive(socket) && !Found(socket)) {
            m_scheme.FailSocket(socket,
                                Text("Fresh and Reprogram devices are mixed %x", m_BbtFoundIndex),
                                MIXED_PARTS);
        }
    }
    std::ranges::copy(m_BbtBadInfo, info);
    return 1;
}

void BbtReadBack::LogSignature(const BbtPlace& place, uint32_t level) const
{
    m_scheme.LogAt(level, "BB-Signature found in device: %d  block: %d  index: %d",
                   SchemeKit::Shown(place.socket), place.block, place.index);
}

void BbtReadBack::Switch(uint32_t block, bool on) const
{
    for (const SECTOR_KIND_E kind : {SECTOR_ERASE, SECTOR_PROGRAM}) {
        if (on)
            m_scheme.Select(block, 1, kind);
        else
            m_scheme.Deselect(block, 1, kind);
    }
    m_scheme.CommitSelection();
}

void BbtReadBack::SwitchLogged(const BbtPlace& place, uint32_t block, bool on) const
{
    m_scheme.Log(on ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
                    : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
                 SchemeKit::Shown(place.socket), place.block, place.index);
    Switch(block, on);
}
