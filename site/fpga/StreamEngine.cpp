// Seeks and loads.
#include "site/fpga/StreamEngine.h"

#include <algorithm>
#include <utility>

namespace site {

namespace {

// The control register.
constexpr uint32_t BUSY = 0x400;
constexpr uint32_t LOADED_WHILE_BUSY = 0x800;
constexpr uint32_t NO_STREAM = 0x1000;
constexpr uint32_t UNREADABLE = 0x2000;
// The four bits above together: 0x400, 0x800, 0x1000 and 0x2000. They are computed on a read, so a
// write must not plant them.
constexpr uint32_t STATUS = 0x3C00;
constexpr uint32_t SECOND_BUFFER = 0x4000;
constexpr uint32_t LOAD = 0x20000;
constexpr uint32_t WRAP = 0x800000;
constexpr uint32_t LAST_UNIT = 0x3F000000;
constexpr uint32_t LAST_UNIT_SHIFT = 24;
constexpr uint32_t MULTIPLEXER = 0xC0000000;
constexpr uint32_t PAGE_RAM_TO_SEQUENCER = 0x80000000;

constexpr uint32_t UNIT_BYTES = 512;
constexpr uint32_t BUFFER_BYTES = 8192;
constexpr uint32_t POLLS_WHILE_BUSY = 1;

} // namespace

// A load still due is dropped and never reaches the RAM. Errors are cleared before the fetch, so
// that an unreadable first buffer still shows. The flip starts from bit 14 as last written: if it
// was 0, the buffer at 8192 is filled.
void StreamEngine::Seek(StreamSource source, uint64_t position)
{
    m_source = std::move(source);
    m_position = position;
    m_errors = m_bytes_due = 0;
    m_control ^= SECOND_BUFFER;
    Fetch((m_control & SECOND_BUFFER) != 0 ? BUFFER_BYTES : 0, BUFFER_BYTES);
}

uint32_t StreamEngine::ReadControl()
{
    // A load sets m_polls_left to 1: the first read finds 1 and reports BUSY, the second finds 0
    // and finishes the load before the value is put together.
    if (m_bytes_due != 0 && m_polls_left-- == 0)
        Finish();
    return m_control | m_errors | (m_bytes_due != 0 ? BUSY : 0);
}

void StreamEngine::WriteControl(uint32_t value)
{
    m_control = value & ~(STATUS | LOAD);
    if ((value & LOAD) == 0)
        return;
    if (m_bytes_due != 0) {
        m_errors |= LOADED_WHILE_BUSY;
    } else if (!m_source) {
        m_errors |= NO_STREAM;
    } else {
        // The field holds the number of units less one: 0 loads 512 bytes, 3 loads 2048.
        m_bytes_due = (((value & LAST_UNIT) >> LAST_UNIT_SHIFT) + 1) * UNIT_BYTES;
        m_polls_left = POLLS_WHILE_BUSY;
    }
}

// The register counts in half bytes.
void StreamEngine::WriteRamAddress(uint32_t value)
{
    m_address = value / 2;
}

bool StreamEngine::PageRamToSequencer() const
{
    return (m_control & MULTIPLEXER) == PAGE_RAM_TO_SEQUENCER;
}

// Uses the address and wrap bit in force now, not those at the time of the load command.
void StreamEngine::Finish()
{
    while (m_bytes_due != 0) {
        if ((m_control & WRAP) != 0)
            m_address %= reg::PAGE_RAM_BYTES;
        if (m_address >= reg::PAGE_RAM_BYTES) {
            // The lost bytes still count as consumed, so the next load goes on behind them. With
            // 100 bytes of RAM left, a 512-byte load stores 100 and skips 412.
            m_position += std::exchange(m_bytes_due, 0);
            return;
        }
        const uint32_t bytes = std::min(m_bytes_due, reg::PAGE_RAM_BYTES - m_address);
        Fetch(m_address, bytes);
        m_address += bytes;
        m_bytes_due -= bytes;
    }
}

void StreamEngine::Fetch(uint32_t address, uint32_t bytes)
{
    if (!m_source(m_position, {m_ram.At(reg::PAGE_RAM + address), bytes}))
        m_errors |= UNREADABLE;
    m_position += bytes;
}

} // namespace site
