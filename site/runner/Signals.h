// While a job runs no signal may end the program before the sockets are powered down and the dumps
// saved: an interrupt only asks to stop, and a closed pipe or a file-size limit only fails a write.
#pragma once

#include <array>
#include <csignal>

namespace site {

class SignalGuard {
public:
    SignalGuard()
    {
        s_interrupted = 0;
        for (size_t index = 0; index < SIGNALS.size(); ++index) {
            m_previous[index] = std::signal(SIGNALS[index], Note);
            // Under nohup the job goes on without its terminal.
            if (SIGNALS[index] == SIGHUP && m_previous[index] == SIG_IGN)
                std::signal(SIGHUP, SIG_IGN);
        }
    }

    ~SignalGuard()
    {
        for (size_t index = 0; index < SIGNALS.size(); ++index)
            std::signal(SIGNALS[index], m_previous[index]);
    }

    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    static bool Interrupted() { return s_interrupted != 0; }

private:
    static constexpr std::array SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

    static void Note(int signal)
    {
        if (signal != SIGPIPE && signal != SIGXFSZ)
            s_interrupted = 1;
    }

    static inline volatile std::sig_atomic_t s_interrupted = 0;
    std::array<void (*)(int), SIGNALS.size()> m_previous{};
};

} // namespace site
