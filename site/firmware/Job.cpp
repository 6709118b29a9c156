#include "site/firmware/Job.h"

#include <algorithm>
#include <ostream>

namespace site {

uint8_t PassMask(const Verdicts& verdicts)
{
    uint8_t sockets = 0;
    for (uint32_t index = 0; index < MAX_SOCKET_NUM; ++index) {
        if (verdicts[index].state == Verdict::Pass)
            sockets |= 1 << index;
    }
    return sockets;
}

std::string ToString(const ProgException& error)
{
    std::string message = error.message;
    std::ranges::replace(message, '\n', ' ');
    message.erase(message.find_last_not_of(' ') + 1);

    return "error " + std::to_string(error.code) + " at " + error.file + ':' +
           std::to_string(error.line) + (message.empty() ? "" : ": " + message);
}

std::ostream& operator<<(std::ostream& out, const JobResult& result)
{
    for (uint32_t index = 0; index < MAX_SOCKET_NUM; ++index)
        out << (index == 0 ? "" : ", ") << "index " << index << ": " << result.verdicts[index];
    if (result.stopped)
        out << "; stopped";
    if (result.error)
        out << "; " << ToString(*result.error);
    return out;
}

} // namespace site
