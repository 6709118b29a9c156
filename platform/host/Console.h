// On the host the debug console goes to whoever listens, and otherwise nowhere.
#pragma once

#include <functional>
#include <string_view>

namespace platform::host {

// Receives the console's text for as long as it lives. The newest listener gets all of it.
class ConsoleListener {
public:
    using Sink = std::function<void(std::string_view)>;

    explicit ConsoleListener(Sink sink);
    ~ConsoleListener();
    ConsoleListener(const ConsoleListener&) = delete;
    ConsoleListener& operator=(const ConsoleListener&) = delete;

private:
    Sink m_sink;
    const Sink* m_previous;
};

} // namespace platform::host
