#include "module/frame/Text.h"

#include "module/include/FlashProgAPI.h"

#include <algorithm>
#include <cstdio>

Text::Text(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    AppendV(format, arguments);
    va_end(arguments);
}

void Text::Append(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    AppendV(format, arguments);
    va_end(arguments);
}

void Text::AppendV(const char* format, va_list arguments)
{
    const int length = std::vsnprintf(m_text + m_size, sizeof m_text - m_size, format, arguments);
    if (length > 0)
        m_size = std::min(m_size + static_cast<size_t>(length), CAPACITY);
}

void PostEvent(FlashProgAPI& api, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PostEventV(api, format, arguments);
    va_end(arguments);
}

[[gnu::noinline]] void PostEventV(FlashProgAPI& api, const char* format, va_list arguments)
{
    Text line;
    line.AppendV(format, arguments);
    api.EvtLogPost(line);
}
