#include "site/firmware/Memory.h"

#include <algorithm>

namespace site {

void* BufferPool::Take(uint32_t bytes)
{
    if (bytes > m_free_bytes)
        return nullptr;
    auto data = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    uint8_t* const start = data.get();
    std::fill_n(start, bytes, JUNK_BYTE);
    m_buffers[start] = {std::move(data), bytes};
    m_free_bytes -= bytes;
    return start;
}

void BufferPool::GiveBack(void* buffer)
{
    if (const auto lent = m_buffers.extract(buffer))
        m_free_bytes += lent.mapped().bytes;
    else if (buffer != nullptr)
        ++m_wrong_returns;
}

std::span<uint8_t> WorkSpace::Get(uint32_t bytes)
{
    // Junk all through would make the host find memory for every page of it.
    constexpr uint32_t JUNK_BYTES = 512 << 10;

    if (!m_area) {
        m_area = std::make_unique_for_overwrite<uint8_t[]>(bytes);
        m_bytes = bytes;
        std::fill_n(m_area.get(), std::min(bytes, JUNK_BYTES), JUNK_BYTE);
    }
    return {m_area.get(), m_bytes};
}

} // namespace site
