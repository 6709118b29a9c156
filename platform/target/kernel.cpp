// The kernel's system calls have C names, `send` among them, which a host's C library uses too.
// So the module calls them in `platform`, and only this file names the real ones.
#include "platform/kernel.h"
#include "platform/timing.h"

namespace system_call {
using platform::ProcessId;
using platform::Signal;
using platform::SignalNumber;

extern "C" {
Signal* alloc(size_t size, SignalNumber number);
void free_buf(Signal** signal);
void send(Signal** signal, ProcessId to);
Signal* receive(const SignalNumber* selection);
ProcessId sender(Signal** signal);
ProcessId current_process();
void stop(ProcessId process);
void delay(uint32_t milliseconds);

// The ticks since start-up, and the microseconds since the last tick; the length of a tick.
uint32_t get_systime(uint32_t* microseconds);
uint32_t system_tick();
}
} // namespace system_call

namespace platform {

Signal* alloc(size_t size, SignalNumber number)
{
    return system_call::alloc(size, number);
}

void free_buf(Signal** signal)
{
    system_call::free_buf(signal);
}

void send(Signal** signal, ProcessId to)
{
    system_call::send(signal, to);
}

Signal* receive(const SignalNumber* selection)
{
    return system_call::receive(selection);
}

ProcessId sender(Signal** signal)
{
    return system_call::sender(signal);
}

ProcessId current_process()
{
    return system_call::current_process();
}

void stop(ProcessId process)
{
    system_call::stop(process);
}

void delay(uint32_t milliseconds)
{
    system_call::delay(milliseconds);
}

// The kernel's own clock, as the C library has no clock of its own on the controller. The product
// wraps at 2^32 microseconds, as a 32-bit counter of them would.
uint32_t MicrosecondClock()
{
    uint32_t microseconds = 0;
    const uint32_t ticks = system_call::get_systime(&microseconds);
    return ticks * system_call::system_tick() + microseconds;
}

} // namespace platform
