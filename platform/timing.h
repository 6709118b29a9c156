// Waits too short for the kernel, and the clock.
#pragma once

#include <cstdint>

namespace platform {

// Runs an empty loop.
void Spin(uint32_t turns);

// Free running; wraps after about 71 minutes.
uint32_t MicrosecondClock();

} // namespace platform
