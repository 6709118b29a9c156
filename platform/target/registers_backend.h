// On the controller a register is a volatile place in memory.
#pragma once

#include <cstring>

namespace platform {

inline uint16_t Read16(Address address)
{
    return *reinterpret_cast<volatile uint16_t*>(address);
}

inline uint32_t Read32(Address address)
{
    return *reinterpret_cast<volatile uint32_t*>(address);
}

inline void Write16(Address address, uint16_t value)
{
    *reinterpret_cast<volatile uint16_t*>(address) = value;
}

inline void Write32(Address address, uint32_t value)
{
    *reinterpret_cast<volatile uint32_t*>(address) = value;
}

// The processor is big-endian, so a word in memory already has the bus's byte order.
inline void WriteWords(Address address, const uint8_t* bytes, size_t words)
{
    for (size_t at = 0; at < 4 * words; at += 4) {
        uint32_t word = 0;
        std::memcpy(&word, bytes + at, 4);
        Write32(address + at, word);
    }
}

inline void ReadWords(Address address, uint8_t* bytes, size_t words)
{
    for (size_t at = 0; at < 4 * words; at += 4) {
        const uint32_t word = Read32(address + at);
        std::memcpy(bytes + at, &word, 4);
    }
}

inline uint32_t ReadImmr()
{
    uint32_t value = 0;
    asm volatile("mfspr %0, 638" : "=r"(value));
    return value;
}

} // namespace platform
