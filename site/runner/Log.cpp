#include "site/runner/Log.h"

#include <algorithm>
#include <cstdio>

namespace site {
namespace {

bool IsFollowingByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Of the character that the text starts with; 0 for a byte that starts no character of UTF-8.
size_t CharacterBytes(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t bytes = 0;
    if (lead < 0x80)
        bytes = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        bytes = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        bytes = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        bytes = 4;
    if (bytes == 0 || bytes > text.size() ||
        !std::all_of(text.begin() + 1, text.begin() + bytes, IsFollowingByte))
        return 0;
    return bytes;
}

// U+0000 to U+001F, U+007F, and U+0080 to U+009F, which are C2 80 to C2 9F.
bool IsControl(std::string_view character)
{
    const auto lead = static_cast<unsigned char>(character[0]);
    return lead < 0x20 || lead == 0x7F ||
           (lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0);
}

} // namespace

std::string Printable(std::string_view text)
{
    std::string printable;
    while (!text.empty()) {
        const size_t bytes = CharacterBytes(text);
        if (bytes != 0 && !IsControl(text)) {
            printable += text.substr(0, bytes);
            text.remove_prefix(bytes);
        } else {
            char escaped[sizeof "\\xFF"];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[0]));
            printable += escaped;
            text.remove_prefix(1); // a byte that follows is escaped on its own
        }
    }
    return printable;
}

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
