// Single cycles, and the beginnings and ends of bursts.
#include "site/fpga/SocketBus.h"

#include <algorithm>

namespace site {

namespace {

// A burst moves bytes, and a trace must be complete after every cycle.
bool AllowsBurst(const NandDie* die)
{
    return die->UnitBytes() == 1 && !die->Traced();
}

} // namespace

void SocketBus::Connect(const PerSocket<NandDie*>& dies)
{
    // Settles an open burst while m_dies still names the dies that it belongs to; after the
    // assignment its bytes would go to the new ones.
    EndBurst();
    m_dies = dies;
}

void SocketBus::Write(Latch latch, const PerSocket<uint16_t>& values)
{
    EndBurst();
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        NandDie* die = m_dies[socket];
        if (die == nullptr)
            continue;
        if (latch == Latch::Command)
            die->Command(static_cast<uint8_t>(values[socket]));
        else if (latch == Latch::Address)
            die->Address(static_cast<uint8_t>(values[socket]));
        else
            die->Write(values[socket]);
    }
}

void SocketBus::Read(uint32_t sockets)
{
    EndBurst();
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        // A socket outside the mask keeps its earlier value, while an enabled one without a die
        // now reads as 0.
        if (InMask(sockets, socket))
            m_last_read[socket] = m_dies[socket] != nullptr ? m_dies[socket]->Read() : 0;
    }
}

void SocketBus::OfferReadBurst(Reader reader, uint32_t sockets)
{
    EndBurst();
    Bytes common;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        if (!InMask(sockets, socket))
            continue;
        NandDie* die = m_dies[socket];
        const Bytes ahead = die != nullptr && AllowsBurst(die) ? die->DataAhead() : Bytes();
        // Compares addresses, not contents: the dies must stand at the same byte of one shared
        // page. Two dies at positions 0 and 1 of it get no burst, nor does a mask with an empty
        // socket.
        if (ahead.empty() || (!common.empty() && ahead.data() != common.data()))
            return;
        common = ahead;
    }
    m_read_sockets = sockets;
    m_read_data = common.data();
    // The other reader's room stays 0, so CanBurstRead is false for it.
    m_read_room[reader] = common.size();
}

void SocketBus::OfferWriteBurst()
{
    EndBurst();
    if (std::ranges::all_of(m_dies, [](auto* die) { return die == nullptr || AllowsBurst(die); }))
        m_write_room = m_write_buffer.size();
}

void SocketBus::EndReadBurst()
{
    // The dies have not seen the burst's reads, so they catch up here. After three reads, m_read
    // is 3 and the last value is m_read_data[2]; after none, there is no such index and the loop
    // must not run.
    for (uint32_t socket = 0; socket < SOCKETS && m_read != 0; ++socket) {
        if (!InMask(m_read_sockets, socket))
            continue;
        m_dies[socket]->SkipData(m_read);
        m_last_read[socket] = m_read_data[m_read - 1];
    }
    m_read_sockets = 0;
    m_read = 0;
    m_read_room = {};
}

void SocketBus::EndWriteBurst()
{
    // Hands over just the m_written bytes that arrived, not the whole buffer.
    for (NandDie* die : m_dies) {
        if (die != nullptr)
            die->WriteData(Bytes(m_write_buffer).first(m_written));
    }
    m_written = m_write_room = 0;
}

} // namespace site
