#include "site/runner/Log.h"

namespace site {

void Log::Line(std::string_view text)
{
    if (m_within_line)
        Raw("\n");
    Raw(text.ends_with('\n') ? std::string(text) : std::string(text) + '\n');
}

void Log::Raw(std::string_view text)
{
    if (text.empty())
        return;
    Progress("");
    m_out << text;
    m_within_line = !text.ends_with('\n');
}

void Log::Progress(const std::string& text)
{
    constexpr const char* WIPE_LINE = "\r\x1B[K";

    if (!m_terminal || m_within_line || text == m_progress)
        return;
    m_progress = text;
    m_out << WIPE_LINE + text << std::flush;
}

} // namespace site
