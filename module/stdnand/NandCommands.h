// What a NAND part understands: command bytes and the bits of its status byte.
#pragma once

#include <cstdint>

constexpr uint8_t READ_MAIN_ARRAY = 0x00; // after a status read: back to data output
constexpr uint8_t PROGRAM_CONFIRM = 0x10;
constexpr uint8_t READ_CONFIRM = 0x30;     // large pages only
constexpr uint8_t READ_SPARE_ARRAY = 0x50; // small pages only
constexpr uint8_t ERASE_SETUP = 0x60;
constexpr uint8_t READ_STATUS = 0x70;
constexpr uint8_t PROGRAM_SETUP = 0x80;
constexpr uint8_t READ_ID = 0x90;
constexpr uint8_t ERASE_CONFIRM = 0xD0;
constexpr uint8_t RESET_DEVICE = 0xFF;

constexpr uint16_t STATUS_FAILED = 0x01;
constexpr uint16_t STATUS_READY = 0x40; // unless the device record names another bit
constexpr uint16_t STATUS_WRITABLE = 0x80;

constexpr uint16_t ERASED_WORD = 0xFFFF;

// Values of the compare-mask register, whose set bits are left out of a compare.
constexpr uint16_t COMPARE_WORD = 0x0000;
constexpr uint16_t COMPARE_LOW_BYTE = 0xFF00;
constexpr uint16_t COMPARE_HIGH_BYTE = 0x00FF;

// Turns of an empty loop that the part needs between a command and the next cycle.
constexpr uint32_t SETTLE_TURNS = 10;
