#include "bench/ModuleHeap.h"

#include "platform/heap.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

struct Heap {
    std::map<void*, size_t> sizes;
    size_t in_use = 0;
    size_t peak = 0;
};

// Never destroyed: the module's static objects may end after this file's.
Heap& TheHeap()
{
    static Heap& heap = *new Heap;
    return heap;
}

} // namespace

size_t TakeModuleHeapPeak()
{
    return std::exchange(TheHeap().peak, TheHeap().in_use);
}

void* CountedAlloc(size_t bytes) asm("__wrap__ZN8platform9HeapAllocE" MANGLED_SIZE_T);
void* CountedAlloc(size_t bytes)
{
    void* const storage = platform::HeapAlloc(bytes);
    if (storage == nullptr)
        return nullptr;
    Heap& heap = TheHeap();
    heap.sizes[storage] = bytes;
    heap.in_use += bytes;
    heap.peak = std::max(heap.peak, heap.in_use);
    return storage;
}

void CountedFree(void* storage) asm("__wrap__ZN8platform8HeapFreeEPv");
void CountedFree(void* storage)
{
    if (const auto entry = TheHeap().sizes.extract(storage))
        TheHeap().in_use -= entry.mapped();
    platform::HeapFree(storage);
}
