// The bus cycles that the processor drives, between the FPGA and the dies that hear it.
//
// A CPU-driven job makes billions of data cycles, so a run of them is served from a burst: reads
// while all dies offer the very same page, writes from a buffer that the dies are given before
// anything else happens to them. A die cannot tell the difference.
#pragma once

#include "site/nand/NandDie.h"

#include <array>
#include <vector>

namespace site {

constexpr uint32_t SOCKETS = 4;

template <class T>
using PerSocket = std::array<T, SOCKETS>;

// A mask of sockets has bit s for socket index s.
constexpr bool InMask(uint32_t mask, uint32_t index)
{
    return (mask >> index & 1) != 0;
}

// The enabled sockets and the die that is selected in each, if any. Of the enabled sockets that
// hold a part, those in which no die is selected, and those in which more than one is.
struct Listeners {
    uint32_t enabled = 0;
    PerSocket<NandDie*> dies{};
    uint32_t deselected = 0;
    uint32_t contended = 0;
};

// Status reads that no single die of a part answered, a socket index for each. A deselected die
// does not drive the bus, so that its part reads as busy for ever; two selected dies drive it
// against each other.
struct StatusMisreads {
    std::vector<uint32_t> deselected;
    std::vector<uint32_t> contended;

    void Note(uint32_t deselected_sockets, uint32_t contended_sockets)
    {
        for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
            if (InMask(deselected_sockets, socket))
                deselected.push_back(socket);
            if (InMask(contended_sockets, socket))
                contended.push_back(socket);
        }
    }
};

class SocketBus {
public:
    enum class Latch { Data, Command, Address };
    enum Reader { GANG, WINDOW };

    void Connect(const PerSocket<NandDie*>& dies);

    // One cycle. A read leaves what each of the sockets gave for LastRead.
    void Write(Latch latch, const PerSocket<uint16_t>& values);
    void Read(uint32_t sockets);
    uint16_t LastRead(uint32_t socket)
    {
        EndBurst();
        return m_last_read[socket];
    }

    // Open a burst if the dies allow one. It lasts until any of the calls above, or EndBurst.
    void OfferReadBurst(Reader reader, uint32_t sockets);
    void OfferWriteBurst();
    void EndBurst()
    {
        if (m_read_sockets != 0)
            EndReadBurst();
        if (m_write_room != 0)
            EndWriteBurst();
    }

    bool CanBurstRead(Reader reader) const { return m_read < m_read_room[reader]; }
    uint8_t BurstRead() { return m_read_data[m_read++]; }
    uint32_t BurstSockets() const { return m_read_sockets; }

    bool CanBurstWrite() const { return m_written < m_write_room; }
    void BurstWrite(uint8_t byte) { m_write_buffer[m_written++] = byte; }

private:
    void EndReadBurst();
    void EndWriteBurst();

    PerSocket<NandDie*> m_dies{};
    PerSocket<uint16_t> m_last_read{};

    uint32_t m_read_sockets = 0;
    const uint8_t* m_read_data = nullptr;
    size_t m_read = 0;
    std::array<size_t, 2> m_read_room{}; // by reader

    size_t m_written = 0;
    size_t m_write_room = 0;
    std::array<uint8_t, 4096> m_write_buffer{};
};

} // namespace site
