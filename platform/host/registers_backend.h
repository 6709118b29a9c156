// On the host a register access is a call to the attached bus.
#pragma once

#include "platform/host/Bus.h"

namespace platform {

// attached_bus is null until a BusAttachment is made, so a bus has to be attached before the first
// register access.
inline uint16_t Read16(Address address)
{
    return host::attached_bus->Read16(address);
}

inline uint32_t Read32(Address address)
{
    return host::attached_bus->Read32(address);
}

inline void Write16(Address address, uint16_t value)
{
    host::attached_bus->Write16(address, value);
}

inline void Write32(Address address, uint32_t value)
{
    host::attached_bus->Write32(address, value);
}

// `words` counts 32-bit words, so `bytes` must hold four times as many bytes. The attached bus has
// to keep byte 0 as the most significant.
inline void WriteWords(Address address, const uint8_t* bytes, size_t words)
{
    host::attached_bus->WriteWords(address, bytes, words);
}

inline void ReadWords(Address address, uint8_t* bytes, size_t words)
{
    host::attached_bus->ReadWords(address, bytes, words);
}

inline uint32_t ReadImmr()
{
    return host::attached_bus->ReadImmr();
}

} // namespace platform
