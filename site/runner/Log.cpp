#include "site/runner/Log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace site {
namespace {

struct Character {
    char32_t code_point = 0;
    size_t bytes = 0; // 0 where the text does not start with a character of UTF-8
};

bool IsFollowingByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The character that the text starts with. UTF-8 has no overlong form (C0 80 for U+0000), no
// surrogate (ED A0 80 for U+D800) and nothing beyond U+10FFFF; a terminal may read any of them as
// some other character.
Character FirstCharacter(std::string_view text)
{
    constexpr char32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000}; // by the number of bytes

    const auto lead = static_cast<unsigned char>(text[0]);
    Character character;
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xC0 && lead <= 0xDF)
        character = {lead & 0x1Fu, 2};
    else if (lead >= 0xE0 && lead <= 0xEF)
        character = {lead & 0x0Fu, 3};
    else if (lead >= 0xF0 && lead <= 0xF7)
        character = {lead & 0x07u, 4};
    else
        return {};
    if (character.bytes > text.size() ||
        !std::all_of(text.begin() + 1, text.begin() + character.bytes, IsFollowingByte))
        return {};
    for (size_t i = 1; i < character.bytes; ++i)
        character.code_point = character.code_point << 6 | (text[i] & 0x3Fu);
    const char32_t code_point = character.code_point;
    if (code_point < LEAST[character.bytes] || (code_point >= 0xD800 && code_point <= 0xDFFF) ||
        code_point > 0x10FFFF)
        return {};
    return character;
}

// The controls of C0 and C1 and DEL, and the format controls that reorder a line or hide what is
// in it: the bidirectional marks, embeddings, overrides and isolates, the zero-width and invisible
// characters, and the line and paragraph separators.
bool IsControl(char32_t code_point)
{
    constexpr std::pair<char32_t, char32_t> CONTROLS[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x061C, 0x061C}, {0x200B, 0x200F},
        {0x2028, 0x202E}, {0x2060, 0x206F}, {0xFEFF, 0xFEFF},
    };
    return std::ranges::any_of(CONTROLS, [code_point](const auto& range) {
        return code_point >= range.first && code_point <= range.second;
    });
}

void Escape(std::string& printable, std::string_view bytes)
{
    for (const char byte : bytes) {
        char escaped[sizeof "\\xFF"];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(byte));
        printable += escaped;
    }
}

} // namespace

std::string Printable(std::string_view text)
{
    std::string printable;
    while (!text.empty()) {
        const Character character = FirstCharacter(text);
        if (character.bytes == 0) {
            Escape(printable, text.substr(0, 1)); // a byte that follows is judged on its own
            text.remove_prefix(1);
            continue;
        }
        const std::string_view bytes = text.substr(0, character.bytes);
        if (character.code_point == '\\')
            printable += "\\\\";
        else if (IsControl(character.code_point))
            Escape(printable, bytes);
        else
            printable += bytes;
        text.remove_prefix(character.bytes);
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
