// The commands and the status byte of a NAND die, for the dies and for the FPGA's sequencer. The
// module has its own, so that a wrong one there shows.
#pragma once

#include <cstdint>

namespace site::nand {

enum : uint8_t {
    READ_MAIN = 0x00,
    PROGRAM_CONFIRM = 0x10,
    READ_CONFIRM = 0x30,
    READ_SPARE = 0x50,
    ERASE = 0x60,
    READ_STATUS = 0x70,
    PROGRAM = 0x80,
    READ_ID = 0x90,
    ERASE_CONFIRM = 0xD0,
    RESET = 0xFF,
};

constexpr uint8_t STATUS_FAILED = 0x01;
constexpr uint8_t STATUS_READY = 0x60; // of the array and of the die
constexpr uint8_t STATUS_WRITABLE = 0x80;

} // namespace site::nand
