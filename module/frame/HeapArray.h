// An array on the module's heap, given back when its owner ends. It is not initialised.
#pragma once

#include "platform/heap.h"

#include <cstdint>
#include <memory>
#include <type_traits>

struct HeapFree {
    void operator()(void* storage) const { platform::HeapFree(storage); }
};

template <typename T>
using HeapArray = std::unique_ptr<T[], HeapFree>;

// Null when the heap is short; the caller knows which error that is.
template <typename T>
HeapArray<T> TakeHeapArray(size_t count)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (count > SIZE_MAX / sizeof(T))
        return nullptr;
    return HeapArray<T>(static_cast<T*>(platform::HeapAlloc(count * sizeof(T))));
}
