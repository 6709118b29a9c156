// On the host a test can make the module's heap short.
#pragma once

#include "platform/heap.h"

namespace platform::host {

// For as long as it lives, every request of the module's heap answers null.
class HeapRefusal {
public:
    HeapRefusal();
    ~HeapRefusal();
    HeapRefusal(const HeapRefusal&) = delete;
    HeapRefusal& operator=(const HeapRefusal&) = delete;

    // The requests answered with null so far.
    unsigned Refused() const { return m_refused; }

private:
    friend void* platform::HeapAlloc(size_t bytes);

    unsigned m_refused = 0;
    HeapRefusal* m_previous;
};

} // namespace platform::host
