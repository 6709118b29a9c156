// The nandsite program: plays the firmware for the job of one job file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace site {

enum ExitStatus : int {
    EXIT_ALL_PASSED = 0,
    EXIT_SOCKET_FAILED = 1,
    EXIT_UNUSABLE = 2, // the job, or a file that it writes
    EXIT_MODULE_ERROR = 3,
    EXIT_MISUSE_RECORDED = 4, // with --strict
    EXIT_INTERRUPTED = 130,
};

// The arguments are without the program's name.
ExitStatus RunNandsite(const std::vector<std::string>& arguments, std::ostream& out,
                       std::ostream& err, bool err_is_terminal);

} // namespace site
