// The stream engine: loads the firmware's mass-storage stream into the page RAM.
//
// - A seek turns to the other of two buffers, at 0 and 8192 (control bit 14 says which), and fills
//   it with the first 8192 bytes. Loads go on from there in the stream, 512 bytes a unit, to the
//   address that the module has set.
// - Addresses wrap at the end of the page RAM in wrap mode; otherwise what passes it is lost.
// - A load ends at the second look at the control register, or when the processor reads the page
//   RAM through the engine's window, and only then changes the RAM.
// - A load while busy sets error bit 11, one before any seek bit 12, and one of bytes that the
//   firmware cannot deliver bit 13. A seek clears them.
// - Bits 30-31, the block-RAM multiplexer, give the page RAM to the sequencer when they are 2.
#pragma once

#include "site/fpga/BlockRam.h"

#include <functional>
#include <span>

namespace site {

// Fills `bytes` with the stream from `position` on, also past its end; false: it could not.
using StreamSource = std::function<bool(uint64_t position, std::span<uint8_t> bytes)>;

class StreamEngine {
public:
    explicit StreamEngine(BlockRam& ram) : m_ram(ram) {}

    void Seek(StreamSource source, uint64_t position);

    uint32_t ReadControl();
    void WriteControl(uint32_t value);
    void WriteRamAddress(uint32_t value);
    void Finish();

    bool PageRamToSequencer() const;

private:
    void Fetch(uint32_t address, uint32_t bytes);

    BlockRam& m_ram;
    StreamSource m_source;
    uint64_t m_position = 0;
    uint32_t m_control = 0;
    uint32_t m_errors = 0;
    uint32_t m_address = 0;
    uint32_t m_bytes_due = 0;
    uint32_t m_polls_left = 0;
};

} // namespace site
