// The socket engine's registers and their bits, for the driver's own source files.
#pragma once

#include "module/nandapi/NANDAPI.h"

#include <cstdint>

namespace nandapi {

// The file name that the firmware shows with the driver's errors.
constexpr const char* SOURCE = "NANDAPI";

// The version register.
constexpr uint32_t REVISION_SHIFT = 24;
constexpr uint16_t VERSION_FAMILY = 0xF000; // 0 in a standard engine
constexpr uint16_t VERSION_X16_TSOP = 0xF019;
constexpr uint16_t VERSION_ACCELERATED_A = 0xF110;
constexpr uint16_t VERSION_ACCELERATED_B = 0xF111;
constexpr uint16_t VERSION_ACCELERATED_RECORDS = 0xF116;
constexpr uint16_t VERSION_TW = 0xF112;
constexpr uint16_t VERSION_TW_RECORDS = 0xF117;

// The first version or revision that is accepted, or that has a feature.
constexpr uint16_t OLDEST_STANDARD_VERSION = 8;
constexpr uint8_t OLDEST_ACCELERATED_REVISION = 3;
constexpr uint8_t OLDEST_TW_REVISION = 2;
constexpr uint8_t REVISION_SECOND_BRAM = 4;
constexpr uint8_t REVISION_EXT_PINS = 5;
constexpr uint8_t REVISION_BUSY_WAIT = 6;

// Offsets from the window, the 64 KB page of the control register.
namespace window {
constexpr uint32_t PAGE = 0xFFFF0000;
constexpr uint32_t SM_CTRL = 0x80;
constexpr uint32_t SM_COUNT = 0x84;
constexpr uint32_t SM_START_ADDR = 0x88;
constexpr uint32_t SM_COMP_Q = 0x8C;
constexpr uint32_t SM_SWITCH_DATA = 0x90;
constexpr uint32_t SM_SWITCH_ADX = 0x94;
constexpr uint32_t SM_SWITCH_STROBE = 0x98;
constexpr uint32_t SM_PIN_MUX = 0xA0;
constexpr uint32_t ERRB = 0xA4;
constexpr uint32_t EXT_PIN = 0xA8;
constexpr uint32_t SM_BUSYWAIT = 0xAC;
constexpr uint32_t TW_BRAM_ADDR = 0xB0;
constexpr uint32_t MS_BRAM_ADDR = 0x250;
constexpr uint32_t BRAM = 0x10000;
constexpr uint32_t SM_ADDR = 0x12000;
constexpr uint32_t SECOND_BRAM = 0x14000;
constexpr uint32_t ERRB_RECORDS = 0x16000;
constexpr uint32_t TW_PAGE_RAM = 0x18000;
constexpr uint32_t TW_PAGE_RAM_SECOND_HALF = 0x1A400;
} // namespace window

// Outside the window.
constexpr platform::Address MS_CTRL = 0xFA800218;
constexpr platform::Address MS_COUNT_A = 0xFA800228;
constexpr platform::Address MS_COUNT_B = 0xFA800240;
constexpr platform::Address MS_PAGE_RAM = 0xFA824000; // as the processor reads it
constexpr platform::Address CPU_TIMER = 0xFA20099C;   // 16 bits, free running

constexpr uint32_t WORD_BYTES = 4;

// The mode register.
constexpr uint16_t MODE_LEGACY_PINS = 0x0100;

// The sequencer's control register.
constexpr uint32_t SM_BUSY = 0x01;
constexpr uint32_t SM_TIMEOUTS = 0xF0; // a bit per socket
constexpr uint32_t SM_TIMEOUTS_SHIFT = 4;
constexpr uint32_t SM_START_PROGRAM = 0x100;
constexpr uint32_t SM_START_COMPARE_FIRST_MODE = 0x200;
constexpr uint32_t SM_START_COMPARE_SECOND_MODE = 0x400;
constexpr uint32_t SM_RESET = 0x10000;
constexpr uint32_t SM_DATA_FROM_CPU = 0x20000;

// The sequencer's start register.
constexpr uint32_t START_LENGTH = 0xFFFF; // in units
constexpr uint32_t START_OFFSET_SHIFT = 16;
constexpr uint32_t START_SECOND_SLOT = 0x20000000;

// The stream engine's control register.
constexpr uint32_t MS_BUSY = 0x400;
constexpr uint32_t MS_ERROR_A = 0x800;
constexpr uint32_t MS_ERROR_B = 0x1000;
constexpr uint32_t MS_ERROR_C = 0x2000;
constexpr uint32_t MS_BUFFER = 0x4000;
constexpr uint32_t MS_LOAD = 0x20000;
constexpr uint32_t MS_WRAP = 0x800000;
constexpr uint32_t MS_PAGES = 0x3F000000; // of a load, less one
constexpr uint32_t MS_PAGES_SHIFT = 24;
constexpr uint32_t MS_BRAM_MUX = 0xC0000000;
constexpr uint32_t MS_BRAM_MUX_SEQUENCER = 0x80000000;

inline void Switch32(platform::Address address, uint32_t bits, bool on)
{
    platform::Modify32(address, bits, on ? bits : 0);
}

} // namespace nandapi
