// On the host the hardware is whatever has been attached here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::host {

// One operation for each of platform/registers.h.
class Bus {
public:
    virtual uint16_t Read16(uint32_t address) = 0;
    virtual uint32_t Read32(uint32_t address) = 0;
    virtual void Write16(uint32_t address, uint16_t value) = 0;
    virtual void Write32(uint32_t address, uint32_t value) = 0;
    virtual void WriteWords(uint32_t address, const uint8_t* bytes, size_t words) = 0;
    virtual void ReadWords(uint32_t address, uint8_t* bytes, size_t words) = 0;
    virtual uint32_t ReadImmr() = 0;

protected:
    ~Bus() = default;
};

inline Bus* attached_bus = nullptr;

// Attaches a bus for as long as it lives.
class BusAttachment {
public:
    explicit BusAttachment(Bus& bus) : m_previous(attached_bus) { attached_bus = &bus; }
    ~BusAttachment() { attached_bus = m_previous; }
    BusAttachment(const BusAttachment&) = delete;
    BusAttachment& operator=(const BusAttachment&) = delete;

private:
    Bus* m_previous;
};

} // namespace platform::host
