// The memory that the firmware lends to the module. It comes filled with junk, so that a use
// before the first write shows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>

namespace site {

constexpr uint8_t JUNK_BYTE = 0xA5;

class BufferPool {
public:
    static constexpr uint32_t CAPACITY = 64 << 20;

    // Null when the pool is exhausted.
    void* Take(uint32_t bytes);
    void GiveBack(void* buffer);

    size_t InUse() const { return m_buffers.size(); }

    // How often something was given back that was not lent, or no longer.
    uint32_t WrongReturns() const { return m_wrong_returns; }

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> data;
        uint32_t bytes = 0;
    };

    std::map<void*, Buffer> m_buffers;
    uint32_t m_free_bytes = CAPACITY;
    uint32_t m_wrong_returns = 0;
};

// One large area, of which only what is used takes memory.
class WorkSpace {
public:
    static constexpr uint32_t FULL_BYTES = 16 << 20;

    // The first call settles the size; the contents last from call to call.
    std::span<uint8_t> Get(uint32_t bytes);

private:
    std::unique_ptr<uint8_t[]> m_area;
    uint32_t m_bytes = 0;
};

} // namespace site
