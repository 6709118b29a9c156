/*
 * Simulates the interrupt mask and the clock in host::processor: waits add to a nanosecond count,
 * and the clock is read from it.
 */
#include "platform/host/Processor.h"

#include "platform/interrupts.h"
#include "platform/kernel.h"
#include "platform/timing.h"

#include <utility>

namespace platform {

// About what a turn of an empty loop takes on the controller.
constexpr uint64_t NANOSECONDS_PER_TURN = 100;

uint32_t MaskInterrupts()
{
    // The answer is the earlier flag, so an inner pair of mask and restore leaves interrupts
    // masked for the outer one.
    return std::exchange(host::processor.interrupts_masked, true);
}

void RestoreInterrupts(uint32_t state)
{
    host::processor.interrupts_masked = state != 0;
}

void Spin(uint32_t turns)
{
    host::processor.nanoseconds += turns * NANOSECONDS_PER_TURN;
}

void delay(uint32_t milliseconds)
{
    // Multiplied in 64 bits, since 5000 ms are already 5,000,000,000 ns.
    host::processor.nanoseconds += milliseconds * uint64_t{1'000'000};
}

uint32_t MicrosecondClock()
{
    return static_cast<uint32_t>(host::processor.nanoseconds / 1000);
}

} // namespace platform
