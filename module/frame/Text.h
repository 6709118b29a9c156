// Formatted text on the stack. What does not fit is cut off.
#pragma once

#include <cstdarg>
#include <cstddef>

class FlashProgAPI;

class Text {
public:
    static constexpr size_t CAPACITY = 255;

    Text() = default;
    [[gnu::format(printf, 2, 3)]] explicit Text(const char* format, ...);

    [[gnu::format(printf, 2, 3)]] void Append(const char* format, ...);
    [[gnu::format(printf, 2, 0)]] void AppendV(const char* format, va_list arguments);

    const char* c_str() const { return m_text; }
    size_t size() const { return m_size; }

    // So that a temporary can stand for a setting's name or a message.
    operator const char*() const { return m_text; }

private:
    char m_text[CAPACITY + 1] = {};
    size_t m_size = 0;
};

// Posts one formatted line to the event log. The text lies in this call's frame alone: a caller
// that goes on to deeper calls does not carry it on the stack.
[[gnu::format(printf, 2, 3)]] void PostEvent(FlashProgAPI& api, const char* format, ...);
[[gnu::format(printf, 2, 0)]] void PostEventV(FlashProgAPI& api, const char* format,
                                              va_list arguments);
