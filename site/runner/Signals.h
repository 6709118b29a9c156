// While a job runs no signal may end the program before the sockets are powered down and the dumps
// saved: an interrupt only asks to stop, and a closed pipe or a file-size limit only fails a write.
//
// A signal that the job's parent left ignored stays ignored: under nohup the job goes on without
// its terminal, and a job in the background of a script is not stopped by a Ctrl-C meant for the
// foreground.
#pragma once

#include <array>
#include <csignal>

namespace site {

class SignalGuard {
public:
    SignalGuard()
    {
        s_interrupted = 0;
        struct sigaction noting {};
        noting.sa_handler = Note;
        sigemptyset(&noting.sa_mask);
        noting.sa_flags = SA_RESTART;
        for (size_t index = 0; index < SIGNALS.size(); ++index) {
            sigaction(SIGNALS[index], nullptr, &m_previous[index]);
            if (!Ignored(m_previous[index]))
                sigaction(SIGNALS[index], &noting, nullptr);
        }
    }

    ~SignalGuard()
    {
        for (size_t index = 0; index < SIGNALS.size(); ++index)
            sigaction(SIGNALS[index], &m_previous[index], nullptr);
    }

    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    static bool Interrupted() { return s_interrupted != 0; }

private:
    static constexpr std::array SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

    static bool Ignored(const struct sigaction& action)
    {
        return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
    }

    static void Note(int signal)
    {
        if (signal != SIGPIPE && signal != SIGXFSZ)
            s_interrupted = 1;
    }

    static inline volatile std::sig_atomic_t s_interrupted = 0;
    std::array<struct sigaction, SIGNALS.size()> m_previous{};
};

} // namespace site
