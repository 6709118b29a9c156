// The stand-in kernel's view of a loaded module.
//
// The module's entry process has a thread of its own, and whoever loaded the module is one more
// process. As on the controller's single processor only one of them runs at a time: a signal sent
// to the module is served, as far as the module wants to, before `send` returns. So runs are
// deterministic, and a `receive` by the loader answers null where it would wait for ever.
//
// An exception that escapes from the entry process ends it, and leaves through the loader's call
// that let it run.
#pragma once

#include "platform/kernel.h"

#include <functional>

namespace platform::host {

// Sent to the main process, this ends every process of the module.
constexpr SignalNumber SIGNAL_END_MODULE = 252;

// One at a time.
class LoadModule {
public:
    static constexpr ProcessId MAIN_PROCESS = 2;
    static constexpr ProcessId ENTRY_PROCESS = 3;

    // Starts the entry process and lets it run until it waits.
    explicit LoadModule(std::function<void()> entry);
    ~LoadModule();
    LoadModule(const LoadModule&) = delete;
    LoadModule& operator=(const LoadModule&) = delete;

    bool Running() const;
};

// The size with which a signal was allocated.
size_t SignalSize(const Signal* signal);

} // namespace platform::host
