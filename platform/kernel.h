// What the module needs of the real-time kernel: one process, signals and a delay.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using ProcessId = uint32_t;
using SignalNumber = uint32_t;

// The head of every signal buffer.
struct Signal {
    SignalNumber number;
};

// A new signal, owned by the caller until it is sent or freed.
Signal* alloc(size_t size, SignalNumber number);
void free_buf(Signal** signal);

// Hands the signal over and clears the caller's pointer.
void send(Signal** signal, ProcessId to);

// Waits for the oldest signal that the selection names; the others stay queued. A selection is a
// count followed by that many signal numbers; a count of 0 takes any signal.
Signal* receive(const SignalNumber* selection);
ProcessId sender(Signal** signal);

ProcessId current_process();
void stop(ProcessId process);
void delay(uint32_t milliseconds);

enum class ProcessKind : uint32_t { PRIORITIZED };

// An entry of the table from which the load module's start-up creates its processes.
struct ProcessDescription {
    const char* name;
    void (*entry)();
    ProcessKind kind;
    uint32_t priority;
    uint32_t stack_bytes;
};

} // namespace platform
