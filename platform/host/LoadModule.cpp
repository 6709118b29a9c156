/*
 * Plays the kernel with two threads that take turns: m_current names the process that may run, and
 * a mutex with a condition variable hands the turn over. The loader passes it on when it starts
 * the module, sends it a signal or ends it; the entry process returns it when it waits in
 * `receive`, stops or ends. The signal buffers and queues have no lock of their own and rely on
 * these turns. All signal calls use the one global kernel, so they need a living LoadModule.
 */
#include "platform/host/LoadModule.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr ProcessId LOADER_PROCESS = 1;
constexpr ProcessId ENTRY_PROCESS = host::LoadModule::ENTRY_PROCESS;

// Unwinds the entry process when the module ends.
struct Killed {};

// Owns the memory of one signal; the Signal itself sits at the start of `bytes`, and its address
// is the key in Kernel::buffers.
struct SignalBuffer {
    std::vector<std::byte> bytes;
    ProcessId sender = 0;
};

class Kernel {
public:
    std::map<const Signal*, SignalBuffer> buffers;
    std::map<ProcessId, std::deque<Signal*>> queues;

    ProcessId Current() const { return m_current; }
    bool EntryAlive() const { return m_alive; }

    void StartEntry(std::function<void()> entry)
    {
        m_alive = true;
        m_thread = std::thread([this, entry = std::move(entry)] {
            // Nothing of the module runs until RunEntry below gives the turn.
            AwaitTurn(ENTRY_PROCESS);
            try {
                entry();
            } catch (const Killed&) {
            } catch (...) {
                // An exception that left the thread function would terminate the program, so it is
                // kept for RunEntry to throw on the loader's thread.
                m_escaped = std::current_exception();
            }
            // Has to be cleared before the turn goes back, as the loader then reads it to decide
            // whether to join.
            m_alive = false;
            GiveTurn(LOADER_PROCESS);
        });
        RunEntry();
    }

    // For the loader: lets the entry process run until it waits or ends.
    void RunEntry()
    {
        if (!m_alive)
            return;
        GiveTurn(ENTRY_PROCESS);
        AwaitTurn(LOADER_PROCESS);
        if (!m_alive)
            m_thread.join();
        // The exchange empties m_escaped, so the exception is thrown once.
        if (m_escaped)
            std::rethrow_exception(std::exchange(m_escaped, nullptr));
    }

    // For the entry process: waits until the loader lets it run again.
    void Block()
    {
        GiveTurn(LOADER_PROCESS);
        AwaitTurn(ENTRY_PROCESS);
        // Throwing unwinds the module's stack, so the destructors of its local objects run.
        if (m_ending)
            throw Killed{};
    }

    // A waiting entry process wakes in Block, sees the flag and unwinds. If it has already ended,
    // RunEntry returns at once.
    void KillEntry()
    {
        m_ending = true;
        RunEntry();
    }

private:
    void GiveTurn(ProcessId process)
    {
        const std::lock_guard lock(m_mutex);
        m_current = process;
        m_turn_changed.notify_all();
    }

    void AwaitTurn(ProcessId process)
    {
        std::unique_lock lock(m_mutex);
        // The condition also covers spurious wake-ups and a turn given before the wait began.
        m_turn_changed.wait(lock, [&] { return m_current == process; });
    }

    std::mutex m_mutex;
    std::condition_variable m_turn_changed;
    ProcessId m_current = LOADER_PROCESS;
    std::thread m_thread;
    std::exception_ptr m_escaped;
    bool m_alive = false;
    bool m_ending = false;
};

std::unique_ptr<Kernel> kernel;

// {2, 10, 11} takes signals 10 and 11; {0} makes `first` equal `end` and takes every number.
bool Selects(const SignalNumber* selection, SignalNumber number)
{
    const SignalNumber* const first = selection + 1;
    const SignalNumber* const end = first + selection[0];
    return first == end || std::find(first, end, number) != end;
}

} // namespace

Signal* alloc(size_t size, SignalNumber number)
{
    // A smaller size is raised so that the Signal head fits. Moving the vector into the map keeps
    // its storage, so `signal` stays valid.
    SignalBuffer buffer{std::vector<std::byte>(std::max(size, sizeof(Signal)))};
    auto* signal = new (buffer.bytes.data()) Signal{number};
    kernel->buffers.emplace(signal, std::move(buffer));
    return signal;
}

void free_buf(Signal** signal)
{
    // The caller's pointer is cleared even when this throws, as it does for null or a buffer
    // already freed.
    if (kernel->buffers.erase(std::exchange(*signal, nullptr)) == 0)
        throw std::logic_error("free_buf: not a signal buffer");
}

void send(Signal** signal, ProcessId to)
{
    // This signal is never queued: it is freed, and the entry process has unwound before `send`
    // returns.
    if (to == host::LoadModule::MAIN_PROCESS && (*signal)->number == host::SIGNAL_END_MODULE) {
        free_buf(signal);
        kernel->KillEntry();
        return;
    }
    kernel->buffers.at(*signal).sender = kernel->Current();
    kernel->queues[to].push_back(std::exchange(*signal, nullptr));
    // Signals that the entry process sends are just queued; the loader finds them once it has the
    // turn again.
    if (to == ENTRY_PROCESS && kernel->Current() == LOADER_PROCESS)
        kernel->RunEntry();
}

Signal* receive(const SignalNumber* selection)
{
    // References into a std::map survive insertions, so this one holds while Block lets the loader
    // add other queues.
    std::deque<Signal*>& queue = kernel->queues[kernel->Current()];
    for (;;) {
        const auto found = std::ranges::find_if(
            queue, [&](const Signal* signal) { return Selects(selection, signal->number); });
        if (found != queue.end()) {
            Signal* const signal = *found;
            queue.erase(found);
            return signal;
        }
        if (kernel->Current() == LOADER_PROCESS)
            return nullptr;
        kernel->Block();
    }
}

ProcessId sender(Signal** signal)
{
    return kernel->buffers.at(*signal).sender;
}

ProcessId current_process()
{
    return kernel->Current();
}

// Nobody starts a stopped process again.
void stop(ProcessId process)
{
    if (process != ENTRY_PROCESS || kernel->Current() != ENTRY_PROCESS)
        throw std::logic_error("stop: only the entry process can stop itself");
    // Each later signal from the loader gives this process a turn, which it hands straight back
    // until Killed unwinds it.
    for (;;)
        kernel->Block();
}

namespace host {

LoadModule::LoadModule(std::function<void()> entry)
{
    if (kernel)
        throw std::logic_error("a module is already loaded");
    kernel = std::make_unique<Kernel>();
    try {
        kernel->StartEntry(std::move(entry));
    } catch (...) {
        // The entry process has ended and been joined by now, and without the reset no other
        // module could be loaded.
        kernel.reset();
        throw;
    }
}

LoadModule::~LoadModule()
{
    // The thread has to be joined before the kernel goes: destroying a joinable std::thread
    // terminates the program.
    kernel->KillEntry();
    kernel.reset();
}

bool LoadModule::Running() const
{
    return kernel->EntryAlive();
}

size_t SignalSize(const Signal* signal)
{
    return kernel->buffers.at(signal).bytes.size();
}

} // namespace host
} // namespace platform
