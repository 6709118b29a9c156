// Which FPGA a simulated controller has and what is wrong with it, as plain values.
#pragma once

#include <cstdint>
#include <vector>

namespace site {

enum class Board { FpgaOnCs3, FpgaOnCs0, Unknown };

// Bits of a register or of a block-RAM word (RegisterMap.h) that always read 1 or 0.
struct StuckBits {
    uint32_t address = 0;
    uint32_t high = 0;
    uint32_t low = 0;
};

struct FpgaConfig {
    static constexpr uint16_t STANDARD = 0x000C;
    static constexpr uint16_t X16_TSOP = 0xF019;
    static constexpr uint16_t ACCELERATED_FIRST = 0xF110;
    static constexpr uint16_t ACCELERATED = 0xF111;
    static constexpr uint16_t ACCELERATED_WITH_RECORDS = 0xF116;
    static constexpr uint16_t STREAMING = 0xF112;
    static constexpr uint16_t STREAMING_WITH_RECORDS = 0xF117;

    // What one access to the FPGA takes of the processor's counted time: a cycle of its chip select
    // with the wait states that the boot code gives it, and the instructions around it.
    static constexpr uint64_t ACCESS_NANOSECONDS = 250;

    uint16_t version = STREAMING_WITH_RECORDS;
    uint8_t revision = 6;
    Board board = Board::FpgaOnCs3;

    // The address lines to which the adapter wires the latches outside the legacy pin mode.
    uint32_t cle_line = 17;
    uint32_t ale_line = 18;

    uint16_t timer = 0; // the processor's timer counts on from here
    std::vector<StuckBits> stuck_bits;

    bool HasStream() const { return version == STREAMING || version == STREAMING_WITH_RECORDS; }
    bool HasRecords() const
    {
        return version == ACCELERATED_WITH_RECORDS || version == STREAMING_WITH_RECORDS;
    }
    bool HasSequencer() const
    {
        return version == ACCELERATED_FIRST || version == ACCELERATED || HasRecords() ||
               HasStream();
    }
};

} // namespace site
