// Standard error: the event log and the debug console, and beneath them on a terminal one line of
// progress that is redrawn in place.
#pragma once

#include <ostream>
#include <string>

namespace site {

// The text with each control character written out byte by byte, as "\x1B" or "\xE2\x80\xAE",
// and so too each byte that is not UTF-8, and the backslash as "\\": a file name or a key that a
// job gives cannot move the cursor, recolour a terminal or turn the rest of its line around, and
// no name can pass for another that is written out.
std::string Printable(std::string_view text);

class Log {
public:
    Log(std::ostream& out, bool terminal) : m_out(out), m_terminal(terminal) {}

    // On a line of its own, whether or not the text ends one.
    void Line(std::string_view text);

    // As it is; the console sends lines in pieces.
    void Raw(std::string_view text);

    // An empty text takes the line away.
    void Progress(const std::string& text);

private:
    std::ostream& m_out;
    bool m_terminal;
    bool m_within_line = false;
    std::string m_progress;
};

} // namespace site
