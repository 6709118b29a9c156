/*
 * Carries the debug console's text to the newest listener: dbgprintf formats into a fixed buffer
 * and hands it to dbgwrite, which calls the current sink. Listeners are chained through
 * m_previous, so they have to be destroyed in the reverse order of their creation.
 */
#include "platform/host/Console.h"

#include "platform/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace platform::host {

static const ConsoleListener::Sink* current_sink = nullptr;

ConsoleListener::ConsoleListener(Sink sink)
    : m_sink(std::move(sink)), m_previous(std::exchange(current_sink, &m_sink))
{}

ConsoleListener::~ConsoleListener()
{
    current_sink = m_previous;
}

} // namespace platform::host

int dbgprintf(const char* format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // vsnprintf answers the untruncated length, or a negative number on an error: 5000 becomes
    // 4095 and -1 becomes 0.
    return dbgwrite(text, std::clamp(length, 0, static_cast<int>(sizeof text) - 1));
}

int dbgwrite(const char* text, int length)
{
    if (platform::host::current_sink != nullptr)
        (*platform::host::current_sink)({text, static_cast<size_t>(length)});
    return length;
}
