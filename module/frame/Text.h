// Formatted text on the stack. What does not fit is cut off.
#pragma once

#include <cstdarg>
#include <cstddef>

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
