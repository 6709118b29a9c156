// The FPGA's block RAM, by bus address. A word is kept as its bytes, the most significant first,
// which is the order in which they go to a part.
#pragma once

#include "site/fpga/RegisterMap.h"

#include <array>
#include <cstddef>

namespace site {

class BlockRam {
public:
    static bool Holds(uint32_t address, size_t bytes)
    {
        return address % reg::WORD_BYTES == 0 && bytes <= SIZE &&
               address - reg::FIRST_RAM <= SIZE - bytes;
    }

    uint8_t* At(uint32_t address) { return m_bytes.data() + (address - reg::FIRST_RAM); }

    uint32_t Word(uint32_t address) { return GetWord(At(address)); }
    void SetWord(uint32_t address, uint32_t value) { PutWord(At(address), value); }

    static uint32_t GetWord(const uint8_t* bytes)
    {
        return uint32_t{bytes[0]} << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    }

    static void PutWord(uint8_t* bytes, uint32_t value)
    {
        bytes[0] = static_cast<uint8_t>(value >> 24);
        bytes[1] = static_cast<uint8_t>(value >> 16);
        bytes[2] = static_cast<uint8_t>(value >> 8);
        bytes[3] = static_cast<uint8_t>(value);
    }

private:
    static constexpr uint32_t SIZE = reg::PAGE_RAM + reg::PAGE_RAM_BYTES - reg::FIRST_RAM;

    std::array<uint8_t, SIZE> m_bytes{};
};

} // namespace site
