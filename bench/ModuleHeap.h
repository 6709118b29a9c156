// The module's own use of the heap, in a program that links it as CMakeLists.txt here describes.
#pragma once

#include <cstddef>

// The most bytes that the module has held at once since the last call.
size_t TakeModuleHeapPeak();
