// The line number that an error names. The firmware shows it with the code and the file name, and
// the operators and their log tools know an error by the three. A line is one of two kinds:
//
//     FrozenLine(2270)   a number by which the firmware's side already knows this error. It is
//                        not a line of this source, and must never be renumbered.
//     ThisLine()         the line of the call in this source; it moves with the source. As a
//                        default argument it is the line of the caller.
//
// The module's own functions take a SourceLine, so that a bare number does not compile there;
// the firmware's interface takes the number itself.
#pragma once

#include <cstdint>

class SourceLine {
public:
    constexpr operator uint16_t() const { return m_number; } // what the firmware is given

private:
    explicit constexpr SourceLine(uint16_t number) : m_number(number) {}
    friend constexpr SourceLine FrozenLine(uint16_t number);
    friend constexpr SourceLine ThisLine(uint16_t line);

    uint16_t m_number;
};

constexpr SourceLine FrozenLine(uint16_t number)
{
    return SourceLine(number);
}

constexpr SourceLine ThisLine(uint16_t line = __builtin_LINE())
{
    return SourceLine(line);
}
