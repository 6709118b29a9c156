// The load module's heap, which the kernel's start-up code sets up with `__heap_size` bytes.
//
// The C++ library's operator new throws std::bad_alloc on a short heap, an exception that the
// firmware does not know, so the module takes its memory here and raises its own error instead.
#pragma once

#include <cstddef>

namespace platform {

// Null when the heap is short.
void* HeapAlloc(size_t bytes);
// Takes null too.
void HeapFree(void* storage);

} // namespace platform
