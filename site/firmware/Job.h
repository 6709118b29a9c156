// What the firmware is asked to do, and what comes of it.
#pragma once

#include "module/include/FlashProgAPI.h"
#include "site/firmware/Verdict.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace site {

// How the image gets into the parts. Each stands for an FPGA that offers no faster way.
enum class Engine { Cpu, Sequencer, Stream };

enum class Operation { IdCheck, Erase, BlankCheck, Program, Verify, Read };
using Operations = std::vector<Operation>;

inline const Operations DEFAULT_OPERATIONS = {Operation::IdCheck, Operation::Erase,
                                              Operation::BlankCheck, Operation::Program,
                                              Operation::Verify};

// A number or a text. The module finds a setting only when it asks for the right kind.
struct Setting {
    Setting(uint32_t number = 0) : value(number) {}
    Setting(int number) : value(static_cast<uint32_t>(number)) {}
    Setting(std::string text) : value(std::move(text)) {}
    Setting(const char* text) : value(text) {}

    std::variant<uint32_t, std::string> value;
};

using Settings = std::map<std::string, Setting, std::less<>>;

// Code counts sockets by index, as the module's masks do. People read the number.
constexpr uint32_t SocketNumber(uint32_t index)
{
    return MAX_SOCKET_NUM - index;
}

constexpr uint32_t SocketIndex(uint32_t number)
{
    return MAX_SOCKET_NUM - number;
}

using Verdicts = std::array<Verdict, MAX_SOCKET_NUM>; // by socket index

uint8_t PassMask(const Verdicts& verdicts);

struct JobResult {
    Verdicts verdicts;
    std::optional<ProgException> error; // the first that the module did not catch itself
    bool stopped = false;

    // The mask of the sockets that passed.
    uint8_t Passed() const { return PassMask(verdicts); }
};

// "error 553 at BadBlockMgr:210: Missing parameter: ...", on one line.
std::string ToString(const ProgException& error);
std::ostream& operator<<(std::ostream& out, const JobResult& result);

} // namespace site
