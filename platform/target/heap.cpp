/*
 * Takes the module's memory from malloc, whose null on a short heap goes straight to the caller.
 */
#include "platform/heap.h"

#include <cstdlib>

namespace platform {

void* HeapAlloc(size_t bytes)
{
    return std::malloc(bytes);
}

void HeapFree(void* storage)
{
    std::free(storage);
}

} // namespace platform
