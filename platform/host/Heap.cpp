/*
 * Serves the module's heap from malloc, except while a HeapRefusal lives: then the newest one
 * counts the request and it answers null. Refusals nest, so they must end in reverse order.
 */
#include "platform/host/Heap.h"

#include <cstdlib>
#include <utility>

namespace platform {

namespace host {

static HeapRefusal* current_refusal = nullptr;

HeapRefusal::HeapRefusal() : m_previous(std::exchange(current_refusal, this)) {}

HeapRefusal::~HeapRefusal()
{
    current_refusal = m_previous;
}

} // namespace host

void* HeapAlloc(size_t bytes)
{
    if (host::current_refusal != nullptr) {
        ++host::current_refusal->m_refused;
        return nullptr;
    }
    return std::malloc(bytes);
}

void HeapFree(void* storage)
{
    std::free(storage);
}

} // namespace platform
