// From the records of a job's parts and FPGA to the lines of its output.
#include "site/runner/Misuse.h"

#include <algorithm>
#include <cstdio>

namespace site {
namespace {

// MisuseLines shows at most this many lines of a kind once a count follows them. A group that is
// one larger is still written in full.
constexpr size_t LINES_OF_A_KIND = 5;

// Only RESET is told apart: each other cause reads as a power-off, so a new cause would need a
// branch of its own here.
Misuse::Kind CutKind(bool erase, CutRecord::Cause cause)
{
    if (cause == CutRecord::RESET)
        return erase ? Misuse::EraseCutByReset : Misuse::ProgramCutByReset;
    return erase ? Misuse::EraseCutByPowerOff : Misuse::ProgramCutByPowerOff;
}

// Appends one misuse for each record, list by list. MisusesOf sorts stably, so this order of the
// lists is also the order of a socket's lines in the output.
void AddPartRecords(std::vector<Misuse>& misuses, uint32_t socket, const NandPart& part)
{
    using enum ProgramRecord::Harm;
    const NandRecords& records = part.Records();
    for (const auto [page, harm] : records.double_programs) {
        // A harm that is neither of the two named ones falls to DoubleProgram, which Allowed()
        // rejects, so an unforeseen value counts as forbidden.
        const Misuse::Kind kind = harm == ONTO_BLANK   ? Misuse::ProgramOntoBlank
                                  : harm == SAME_BYTES ? Misuse::ProgramOfSameBytes
                                                       : Misuse::DoubleProgram;
        misuses.push_back({kind, socket, page});
    }
    for (const auto [page, harm] : records.bad_block_programs) {
        const Misuse::Kind kind =
            harm == MARK_OR_ZEROS ? Misuse::MarkedBlockMark : Misuse::MarkedBlockProgram;
        misuses.push_back({kind, socket, page});
    }
    // An erase concerns a whole block. The page 0 is only a filler, which WhereOf leaves out of
    // the line.
    for (const uint32_t block : records.bad_block_erases)
        misuses.push_back({Misuse::MarkedBlockErase, socket, {block, 0}});
    const uint32_t pages = part.Geometry().pages_per_block;
    // With 64 pages in a block, row 262150 becomes block 4096 page 6, which a part of 4096 blocks
    // does not have. The raw row is kept as well, for WhereOf to print in hex.
    for (const uint32_t row : records.rows_out_of_range)
        misuses.push_back({Misuse::RowBeyondPart, socket, {row / pages, row % pages}, row});
    for (const auto [page, erase, cause] : records.cut_operations)
        misuses.push_back({CutKind(erase, cause), socket, page});
}

void AddFpgaRecords(std::vector<Misuse>& misuses, const Fpga& fpga)
{
    for (const CutOperation& cut : fpga.CutOperations()) {
        const Misuse::Kind kind = cut.program ? Misuse::CutProgram : Misuse::CutCompare;
        misuses.push_back({kind, cut.socket, cut.page});
    }
    // No socket belongs to such an access, so the address is all that tells one from another. The
    // missing socket makes LineOf print "FPGA".
    for (const uint32_t address : fpga.StrayAccesses())
        misuses.push_back({Misuse::StrayAccess, std::nullopt, {}, address});
}

void AddPollRecords(std::vector<Misuse>& misuses, const Fpga& fpga, uint32_t sockets)
{
    // Each element of `reads` is the index of a socket, and one that comes twice gives two
    // misuses, which MisuseLines then counts. The page stays at its default, as WhereOf names none
    // for these kinds.
    const auto add = [&](Misuse::Kind kind, const std::vector<uint32_t>& reads) {
        for (const uint32_t socket : reads) {
            if (InMask(sockets, socket))
                misuses.push_back({kind, socket, {}});
        }
    };
    add(Misuse::DeselectedStatusRead, fpga.DeselectedStatusReads());
    add(Misuse::ContendedStatusRead, fpga.ContendedStatusReads());
}

std::string Hex(uint32_t value)
{
    // The longest text is "0xFFFFFFFF", 10 characters and the terminator, so it is never cut
    // short.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// The switch has no default, so a compiler can warn of a kind that was added without a text.
// StrayAccess leaves the switch for the last return, which gives every path a result.
std::string WhatOf(const Misuse& misuse)
{
    switch (misuse.kind) {
    case Misuse::DoubleProgram:
        return "page programmed twice without an erase";
    case Misuse::ProgramOntoBlank:
        return "page programmed again without an erase, after programs of 0xFF only: allowed";
    case Misuse::ProgramOfSameBytes:
        return "page programmed again without an erase, with the bytes that it holds: allowed";
    case Misuse::MarkedBlockProgram:
        return "program of a block with a factory mark";
    case Misuse::MarkedBlockMark:
        return "program of a block with a factory mark, with a mark or zeros only: allowed";
    case Misuse::MarkedBlockErase:
        return "erase of a block with a factory mark";
    case Misuse::RowBeyondPart:
        return "row beyond the part";
    case Misuse::ProgramCutByReset:
        return "program cut off by a reset";
    case Misuse::EraseCutByReset:
        return "erase cut off by a reset";
    case Misuse::ProgramCutByPowerOff:
        return "program cut off by a power-off";
    case Misuse::EraseCutByPowerOff:
        return "erase cut off by a power-off";
    case Misuse::CutProgram:
        return "sequencer's program cut off: its lines were taken before its result was read";
    case Misuse::CutCompare:
        return "sequencer's compare cut off: its lines were taken before its result was read";
    case Misuse::DeselectedStatusRead:
        return "status read while its chip is deselected";
    case Misuse::ContendedStatusRead:
        return "status read while more than one of its dies is selected";
    case Misuse::StrayAccess:
        break;
    }
    return "access to no register";
}

// The text starts with a space unless it is empty, because LineOf sets it straight after the
// socket. Kinds that are not listed name both block and page.
std::string WhereOf(const Misuse& misuse)
{
    const std::string block = " block " + std::to_string(misuse.page.block);
    switch (misuse.kind) {
    case Misuse::MarkedBlockErase:
    case Misuse::EraseCutByReset:
    case Misuse::EraseCutByPowerOff:
        return block;
    case Misuse::RowBeyondPart:
        return block + " page " + std::to_string(misuse.page.page) + " (row " + Hex(misuse.value) +
               ")";
    case Misuse::StrayAccess:
        return " " + Hex(misuse.value);
    case Misuse::DeselectedStatusRead:
    case Misuse::ContendedStatusRead:
        return "";
    default:
        return block + " page " + std::to_string(misuse.page.page);
    }
}

// Gives, for example, "record: FPGA 0x40: access to no register". An empty `where` yields a line
// for the whole kind, as the one with the count needs.
std::string LineOf(const Misuse& misuse, const std::string& where)
{
    const std::string socket =
        misuse.socket ? "socket " + std::to_string(SocketNumber(*misuse.socket)) : "FPGA";
    return "record: " + socket + where + ": " + WhatOf(misuse);
}

// Two misuses without a socket compare equal here, so all stray accesses form one group.
bool SameKind(const Misuse& one, const Misuse& other)
{
    return one.socket == other.socket && one.kind == other.kind;
}

} // namespace

std::vector<Misuse> MisusesOf(const Site& site, uint32_t sockets)
{
    std::vector<Misuse> misuses;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        if (InMask(sockets, socket))
            AddPartRecords(misuses, socket, site.Part(socket));
    }
    AddPollRecords(misuses, site.fpga, sockets);
    AddFpgaRecords(misuses, site.fpga);
    // SOCKETS is one more than the highest index, so misuses without a socket come last. The sort
    // must be stable: it moves the poll and FPGA records behind the part records of their socket
    // without mixing the order within each.
    std::ranges::stable_sort(misuses, {},
                             [](const Misuse& misuse) { return misuse.socket.value_or(SOCKETS); });
    return misuses;
}

std::vector<std::string> MisuseLines(const std::vector<Misuse>& misuses)
{
    // The first few of each kind, in the order in which each kind first comes, and their number.
    struct Kind {
        // Points into the caller's list, which stays unchanged until the lines are built.
        std::vector<const Misuse*> first;
        size_t count = 0;
    };
    std::vector<Kind> kinds;
    for (const Misuse& misuse : misuses) {
        // front() always exists here, as a new group gets its first misuse in the same pass that
        // inserts it.
        auto kind = std::ranges::find_if(
            kinds, [&misuse](const Kind& other) { return SameKind(*other.first.front(), misuse); });
        if (kind == kinds.end())
            kind = kinds.insert(kinds.end(), Kind{});
        // Keeps up to six, one more than LINES_OF_A_KIND, so that the loop below can write a group
        // of six in full.
        if (kind->first.size() <= LINES_OF_A_KIND)
            kind->first.push_back(&misuse);
        ++kind->count;
    }

    std::vector<std::string> lines;
    for (const auto& [first, count] : kinds) {
        // The sizes agree only up to six misuses. Six give six lines, since "(1 more)" would take
        // as much room as the sixth; seven give five lines and "(2 more)".
        const size_t shown = count == first.size() ? count : LINES_OF_A_KIND;
        for (size_t at = 0; at < shown; ++at)
            lines.push_back(LineOf(*first[at], WhereOf(*first[at])));
        if (count > shown)
            lines.push_back(LineOf(*first.front(), "") + " (" + std::to_string(count - shown) +
                            " more)");
    }
    return lines;
}

bool AnyForbidden(const std::vector<Misuse>& misuses)
{
    // An empty list gives false.
    return std::ranges::any_of(misuses, [](const Misuse& misuse) { return !misuse.Allowed(); });
}

} // namespace site
