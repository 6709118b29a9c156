// An array in the firmware's memory, given back when its owner ends. The module's own heap is
// small, so whatever grows with the device lives in one of these.
#pragma once

#include "module/include/FlashProgAPI.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

template <typename T>
class FirmwareBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    FirmwareBuffer() = default;

    // `count` copies of `fill`. False when the firmware refuses; the caller knows which error
    // that is.
    FirmwareBuffer(FlashProgAPI& api, uint64_t count, const T& fill = T{}) : m_api_p(&api)
    {
        if (count > UINT32_MAX / sizeof(T))
            return;
        m_data_p = static_cast<T*>(api.BufAlloc(static_cast<uint32_t>(count * sizeof(T))));
        if (m_data_p != nullptr)
            m_size = static_cast<uint32_t>(count);
        Fill(fill);
    }

    FirmwareBuffer(FirmwareBuffer&& other) noexcept { Swap(other); }

    FirmwareBuffer& operator=(FirmwareBuffer&& other) noexcept
    {
        FirmwareBuffer(std::move(other)).Swap(*this);
        return *this;
    }

    ~FirmwareBuffer()
    {
        if (m_data_p != nullptr)
            m_api_p->BufFree(m_data_p);
    }

    explicit operator bool() const { return m_data_p != nullptr; }

    T* data() const { return m_data_p; }
    uint32_t size() const { return m_size; }
    T* begin() const { return m_data_p; }
    T* end() const { return m_data_p + m_size; }
    std::span<T> span() const { return {m_data_p, m_size}; }
    T& operator[](size_t index) const { return span()[index]; }

    void Fill(const T& value) const { std::fill(begin(), end(), value); }

private:
    void Swap(FirmwareBuffer& other) noexcept
    {
        std::swap(m_api_p, other.m_api_p);
        std::swap(m_data_p, other.m_data_p);
        std::swap(m_size, other.m_size);
    }

    FlashProgAPI* m_api_p = nullptr;
    T* m_data_p = nullptr;
    uint32_t m_size = 0;
};
