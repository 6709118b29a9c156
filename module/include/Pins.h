// The names by which the firmware knows the lines of a socket.
#pragma once

#include <cstdint>

enum PIN_NAME_E : uint32_t {
    PIN_VCC = 1,
    PIN_VSS = 3,
    PIN_CE_ALT = 4,
    PIN_OE = 5,
    PIN_WE = 6,
    PIN_CE = 8,
    PIN_OE2 = 9,
    PIN_WE2 = 10,
    PIN_WP = 12,
    PIN_RB = 15,
    PIN_EXT5 = 26,
    PIN_NC = 31,

    PIN_IO0 = 32,
    PIN_IO1,
    PIN_IO2,
    PIN_IO3,
    PIN_IO4,
    PIN_IO5,
    PIN_IO6,
    PIN_IO7,

    // The FPGA's address lines, which NAND adapters use as control lines.
    PIN_ADX0 = 160,
    PIN_ADX1,
    PIN_ADX2,
    PIN_ADX3,
    PIN_ADX4,
    PIN_ADX5,
    PIN_ADX6,
    PIN_ADX7,
    PIN_ADX8,
    PIN_ADX9,
    PIN_ADX10,
    PIN_ADX11,
    PIN_ADX12,
    PIN_ADX13,
    PIN_ADX14,
    PIN_ADX15,
    PIN_ADX16,
    PIN_ADX17,
    PIN_ADX18,
    PIN_ADX19,
    PIN_ADX20,
    PIN_ADX21,
    PIN_ADX22,
    PIN_ADX23,
    PIN_ADX24,
    PIN_ADX25,
    PIN_ADX26,
    PIN_ADX27,
    PIN_ADX28,
    PIN_ADX29,
    PIN_ADX30,
    PIN_ADX31,

    PIN_EXT1 = 225,
    PIN_EXT2,
    PIN_EXT3,
    PIN_EXT4,
};

enum PIN_LEVEL_E : uint32_t {
    PIN_LEVEL_LOW = 0,
    PIN_LEVEL_HIGH = 1,
};

enum PIN_KIND_E : uint32_t {
    PIN_KIND_NC = 0,
    PIN_KIND_CONTROL = 1,
    PIN_KIND_STROBE_DATA = 4,
    PIN_KIND_SUPPLY = 10,
    PIN_KIND_GROUND = 11,
};
