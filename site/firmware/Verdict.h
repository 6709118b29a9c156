// What a job found out about the part in one socket.
#pragma once

#include "module/include/AlgorithmTypes.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace site {

struct Verdict {
    enum State {
        Empty, // no part
        Pass,
        Fail,
        Incomplete, // nothing failed, but the job was stopped or ended in an error
    };

    State state = Empty;

    // Of the first failure. The address is the module's, as a rule block << 12 | page; there is
    // none when an operation failed without naming the socket.
    AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::NONE;
    std::optional<uint32_t> address;
    uint16_t data = 0;

    bool operator==(const Verdict&) const = default;
};

// "pass", "fail program at block 41 page 1", "fail idcheck", "incomplete" or "empty".
std::string ToString(const Verdict& verdict);
std::ostream& operator<<(std::ostream& out, const Verdict& verdict);

} // namespace site
