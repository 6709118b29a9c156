// Where the simulated controller has its hardware. The driver has a map of its own and shares no
// constant with this one, so that a wrong address or bit in either shows.
#pragma once

#include <cstdint>

namespace site::reg {

// The socket engine. The firmware tells the module where these are.
constexpr uint32_t WINDOW = 0xFA400000;
constexpr uint32_t SCOPE = WINDOW + 0x0C;
constexpr uint32_t CONTROL = WINDOW + 0x10;
constexpr uint32_t SOCKET_MODE = WINDOW + 0x14;
constexpr uint32_t SOCKET_SELECT = WINDOW + 0x18;
constexpr uint32_t DATA_ENABLE = WINDOW + 0x1C;
constexpr uint32_t SOCKET_CONTROL = WINDOW + 0x20;
constexpr uint32_t AUX_CONTROL = WINDOW + 0x24;
constexpr uint32_t VERSION = WINDOW + 0x28;
constexpr uint32_t PIN_ROUTE = WINDOW + 0x2C;
constexpr uint32_t SOCKET_DATA = WINDOW + 0x30; // a word for each socket
constexpr uint32_t SOCKET_READ = WINDOW + 0x40; // a word for each socket
constexpr uint32_t MODE = WINDOW + 0x50;
constexpr uint32_t COMPARE = WINDOW + 0x54;
constexpr uint32_t COMPARE_MASK = WINDOW + 0x58;
constexpr uint32_t GANG_DATA = 0xFA480000;
constexpr uint32_t SINGLE_DATA = 0xFA4C0000;

// The sequencer.
constexpr uint32_t SEQ_CONTROL = WINDOW + 0x80;
constexpr uint32_t SEQ_CONFIG = WINDOW + 0x84;
constexpr uint32_t SEQ_START = WINDOW + 0x88;
constexpr uint32_t SEQ_COMPARE_QUEUE = WINDOW + 0x8C;
constexpr uint32_t SWITCH_DATA = WINDOW + 0x90;
constexpr uint32_t SWITCH_ADDRESS = WINDOW + 0x94;
constexpr uint32_t SWITCH_STROBE = WINDOW + 0x98;
constexpr uint32_t PIN_MUX = WINDOW + 0xA0;
constexpr uint32_t SEQ_BIT_ERRORS = WINDOW + 0xA4;
constexpr uint32_t EXTERNAL_PINS = WINDOW + 0xA8;
constexpr uint32_t SEQ_BUSY_WAIT = WINDOW + 0xAC;
constexpr uint32_t SEQ_RAM_START = WINDOW + 0xB0;

// Block RAM.
constexpr uint32_t FIRST_RAM = WINDOW + 0x10000;
constexpr uint32_t ADDRESS_WORDS = WINDOW + 0x12000;
constexpr uint32_t SECOND_RAM = WINDOW + 0x14000;
constexpr uint32_t BIT_ERROR_RECORDS = WINDOW + 0x16000;
constexpr uint32_t PAGE_RAM = WINDOW + 0x18000;
constexpr uint32_t DATA_RAM_BYTES = 0x2000; // the first and the second
constexpr uint32_t PAGE_RAM_BYTES = 0x4800;

// The stream engine.
constexpr uint32_t STREAM_RAM_ADDRESS = WINDOW + 0x250;
constexpr uint32_t STREAM_CONTROL = 0xFA800218;
constexpr uint32_t STREAM_COUNT_A = 0xFA800228;
constexpr uint32_t STREAM_COUNT_B = 0xFA800240;
constexpr uint32_t STREAM_PAGE_RAM = 0xFA824000; // the page RAM once more, read only

// The processor's own.
constexpr uint32_t PROCESSOR = 0xFA200000;
constexpr uint32_t BR0 = PROCESSOR + 0x100;
constexpr uint32_t OR0 = PROCESSOR + 0x104;
constexpr uint32_t BR3 = PROCESSOR + 0x118;
constexpr uint32_t OR3 = PROCESSOR + 0x11C;
constexpr uint32_t TIMER = PROCESSOR + 0x99C;

constexpr uint32_t WORD_BYTES = 4;

// The register that the firmware knows by this number; 0 if there is none.
constexpr uint32_t ById(uint32_t id)
{
    switch (id) {
    case 0:
    case 1:
    case 2:
    case 3:
        return SOCKET_DATA + id * WORD_BYTES;
    case 4:
        return CONTROL;
    case 5:
        return SOCKET_MODE;
    case 6:
        return SOCKET_SELECT;
    case 7:
        return DATA_ENABLE;
    case 8:
        return SOCKET_CONTROL;
    case 9:
        return AUX_CONTROL;
    case 12:
        return VERSION;
    case 13:
    case 14:
    case 15:
    case 16:
        return SOCKET_READ + (id - 13) * WORD_BYTES;
    case 21:
        return PIN_ROUTE;
    case 26:
        return MODE;
    default:
        return 0;
    }
}

} // namespace site::reg
