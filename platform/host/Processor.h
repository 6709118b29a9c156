// The state of the stand-in processor. Time is counted, never slept.
#pragma once

#include <cstdint>

namespace platform::host {

struct Processor {
    bool interrupts_masked = false;
    uint64_t nanoseconds = 0;
};

inline Processor processor;

} // namespace platform::host
