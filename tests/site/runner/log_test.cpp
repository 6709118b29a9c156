// A name that a job gives is printed so that a terminal shows what it holds and does nothing else.
#include "site/runner/Log.h"

#include <gmock/gmock.h>

namespace {

// The bytes are UTF-8's, worked out from its definition: U+202E is 0010 0000 0010 1110, which is
// 1110_0010 10_000000 10_101110.
TEST(Printable, WritesOutControlsFormatControlsBackslashesAndWhatIsNotUtf8)
{
    const struct {
        const char* text;
        const char* printed;
    } CASES[] = {
        // Printed as they are: letters, and the characters next to those that are not.
        {"part1.nand", "part1.nand"},
        {"\xC3\xA9", "\xC3\xA9"},                 // U+00E9
        {"\xC2\xA0", "\xC2\xA0"},                 // U+00A0, after the C1 controls
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},         // U+0800, the least of three bytes
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},         // U+D7FF, below the surrogates
        {"\xEE\x80\x80", "\xEE\x80\x80"},         // U+E000, above them
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"}, // U+10000, the least of four bytes
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}, // U+10FFFF, the last
        // The controls of C0 and C1, and DEL.
        {"a\nb\x1B[31m", R"(a\x0Ab\x1B[31m)"},
        {"\x7F", R"(\x7F)"},
        {"\xC2\x80\xC2\x9B\xC2\x9F", R"(\xC2\x80\xC2\x9B\xC2\x9F)"},
        // A backslash, so that these two names are told apart.
        {"a\\x1Bz", R"(a\\x1Bz)"},
        {"a\x1Bz", R"(a\x1Bz)"},
        // The bidirectional embeddings, overrides and isolates, and the marks.
        {"\xE2\x80\xAA", R"(\xE2\x80\xAA)"},                         // U+202A
        {"abc\xE2\x80\xAEtxt.nand", R"(abc\xE2\x80\xAEtxt.nand)"},   // U+202E
        {"\xE2\x81\xA6\xE2\x81\xA9", R"(\xE2\x81\xA6\xE2\x81\xA9)"}, // U+2066, U+2069
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C",
         R"(\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C)"}, // U+200E, U+200F, U+061C
        // The zero-width characters, and the line and paragraph separators.
        {"\xE2\x80\x8B\xE2\x81\xA0\xEF\xBB\xBF",
         R"(\xE2\x80\x8B\xE2\x81\xA0\xEF\xBB\xBF)"},                 // U+200B, U+2060, U+FEFF
        {"\xE2\x80\xA8\xE2\x80\xA9", R"(\xE2\x80\xA8\xE2\x80\xA9)"}, // U+2028, U+2029
        // Their neighbours are printed: U+200A, U+2010, U+202F, U+2070.
        {"\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xB0",
         "\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xB0"},
        // Overlong forms: of "/" in two, three and four bytes, of U+007F and of U+0000.
        {"\xC0\xAF", R"(\xC0\xAF)"},
        {"\xC1\xBF", R"(\xC1\xBF)"},
        {"\xE0\x80\xAF", R"(\xE0\x80\xAF)"},
        {"\xF0\x80\x80\xAF", R"(\xF0\x80\x80\xAF)"},
        {"\xC0\x80", R"(\xC0\x80)"},
        // Surrogates, and beyond U+10FFFF.
        {"\xED\xA0\x80", R"(\xED\xA0\x80)"},         // U+D800
        {"\xED\xBF\xBF", R"(\xED\xBF\xBF)"},         // U+DFFF
        {"\xF4\x90\x80\x80", R"(\xF4\x90\x80\x80)"}, // U+110000
        {"\xF7\xBF\xBF\xBF", R"(\xF7\xBF\xBF\xBF)"},
        {"\xF8\x88\x80\x80\x80", R"(\xF8\x88\x80\x80\x80)"},
        // A character cut short, a following byte alone, and what comes after them.
        {"a\xE2\x82", R"(a\xE2\x82)"},
        {"\xE2\x82z", R"(\xE2\x82z)"},
        {"\x80\xC3\xA9", "\\x80\xC3\xA9"},
        {"\xC0\xC3\xA9", "\\xC0\xC3\xA9"},
    };
    for (const auto& test : CASES)
        EXPECT_EQ(site::Printable(test.text), test.printed) << testing::PrintToString(test.text);
}

} // namespace
