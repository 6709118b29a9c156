// What the parts and the FPGA recorded against the module in a job, as lines for its output.
//
// Real parts and the FPGA would object to each of these. A few are what the algorithm or a scheme
// does on purpose, and harm nothing; they are listed as allowed:
// - A page programmed again, when every program since its erase was of 0xFF only: the cells take
//   the last program alone. So is a pre-programmed block that lies beyond the image programmed
//   again by the pass, and blank pages parked on one block.
// - A page programmed again with the bytes that it holds: it keeps them. So is the page that a
//   scheme gives such a block of its own.
// - A program of a block with a factory mark that writes nothing but 0x00 and 0xFF bytes: a mark or
//   zeros, as marking bad blocks and filling them with zeros do.
#pragma once

#include "site/firmware/Site.h"

namespace site {

struct Misuse {
    enum Kind : uint8_t {
        DoubleProgram,
        ProgramOntoBlank,
        ProgramOfSameBytes,
        MarkedBlockProgram,
        MarkedBlockMark,
        MarkedBlockErase,
        RowBeyondPart,
        ProgramCutByReset,
        EraseCutByReset,
        ProgramCutByPowerOff,
        EraseCutByPowerOff,
        CutProgram,
        CutCompare,
        StrayAccess,
        DeselectedStatusRead,
        ContendedStatusRead,
    };

    Kind kind = DoubleProgram;
    std::optional<uint32_t> socket; // index; none for the FPGA's registers
    PageAddress page;               // the page, the block of an erase
    uint32_t value = 0;             // the row beyond the part, the address where no register is

    bool Allowed() const
    {
        return kind == ProgramOntoBlank || kind == ProgramOfSameBytes || kind == MarkedBlockMark;
    }
};

// Socket by socket in `sockets` (bit s for index s), in the order of their records; then the FPGA.
std::vector<Misuse> MisusesOf(const Site& site, uint32_t sockets);

// A line for each, but for all but the first few of one kind on one socket, which a count replaces.
std::vector<std::string> MisuseLines(const std::vector<Misuse>& misuses);

bool AnyForbidden(const std::vector<Misuse>& misuses);

} // namespace site
