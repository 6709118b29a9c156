#include "bench/ModuleHeap.h"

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

void* CountedNew(size_t bytes) asm("__wrap__Znw" MANGLED_SIZE_T);
void* CountedNew(size_t bytes)
{
    Heap& heap = TheHeap();
    void* const storage = operator new(bytes);
    heap.sizes[storage] = bytes;
    heap.in_use += bytes;
    heap.peak = std::max(heap.peak, heap.in_use);
    return storage;
}

void CountedDelete(void* storage) asm("__wrap__ZdlPv");
void CountedDelete(void* storage)
{
    if (const auto entry = TheHeap().sizes.extract(storage))
        TheHeap().in_use -= entry.mapped();
    operator delete(storage);
}

void* CountedNewArray(size_t bytes) asm("__wrap__Zna" MANGLED_SIZE_T);
void* CountedNewArray(size_t bytes)
{
    return CountedNew(bytes);
}

void CountedDeleteArray(void* storage) asm("__wrap__ZdaPv");
void CountedDeleteArray(void* storage)
{
    CountedDelete(storage);
}

void CountedDeleteSized(void* storage, size_t) asm("__wrap__ZdlPv" MANGLED_SIZE_T);
void CountedDeleteSized(void* storage, size_t)
{
    CountedDelete(storage);
}

void CountedDeleteArraySized(void* storage, size_t) asm("__wrap__ZdaPv" MANGLED_SIZE_T);
void CountedDeleteArraySized(void* storage, size_t)
{
    CountedDelete(storage);
}
