// The controller's memory-mapped hardware. Every call is one access on the bus, in program order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// An address on the controller's 32-bit bus.
using Address = uint32_t;

inline uint16_t Read16(Address address);
inline uint32_t Read32(Address address);
inline void Write16(Address address, uint16_t value);
inline void Write32(Address address, uint32_t value);

// Copies between memory and block RAM in 32-bit accesses. Byte 0 is the most significant byte of
// the first word, as the controller stores it.
inline void WriteWords(Address address, const uint8_t* bytes, size_t words);
inline void ReadWords(Address address, uint8_t* bytes, size_t words);

// Special-purpose register 638, whose upper half locates the processor's own registers.
inline uint32_t ReadImmr();

// Read, change, write back.
inline void Modify16(Address address, uint16_t clear, uint16_t set);
inline void Modify32(Address address, uint32_t clear, uint32_t set);

} // namespace platform

#include "registers_backend.h"

inline void platform::Modify16(Address address, uint16_t clear, uint16_t set)
{
    Write16(address, static_cast<uint16_t>((Read16(address) & ~clear) | set));
}

inline void platform::Modify32(Address address, uint32_t clear, uint32_t set)
{
    Write32(address, (Read32(address) & ~clear) | set);
}
