#include "site/runner/Misuse.h"

#include <algorithm>
#include <cstdio>

namespace site {
namespace {

constexpr size_t LINES_OF_A_KIND = 5;

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string At(PageAddress page)
{
    return "block " + std::to_string(page.block) + " page " + std::to_string(page.page);
}

void AddPartRecords(std::vector<Misuse>& misuses, uint32_t socket, const NandPart& part)
{
    const NandRecords& records = part.Records();
    for (const auto [page, harmless] : records.double_programs) {
        misuses.push_back({Misuse::DoubleProgram, socket, At(page),
                           harmless ? "page programmed again without an erase, after programs of "
                                      "0xFF only: allowed"
                                    : "page programmed twice without an erase",
                           harmless});
    }
    for (const auto [page, harmless] : records.bad_block_programs) {
        misuses.push_back({Misuse::MarkedBlockProgram, socket, At(page),
                           harmless ? "program of a block with a factory mark, with a mark or "
                                      "zeros only: allowed"
                                    : "program of a block with a factory mark",
                           harmless});
    }
    for (const uint32_t block : records.bad_block_erases) {
        misuses.push_back({Misuse::MarkedBlockErase, socket, "block " + std::to_string(block),
                           "erase of a block with a factory mark"});
    }
    const uint32_t pages = part.Geometry().pages_per_block;
    for (const uint32_t row : records.rows_out_of_range) {
        misuses.push_back({Misuse::RowBeyondPart, socket, At({row / pages, row % pages}),
                           "row " + Hex(row) + " beyond the part's " +
                               std::to_string(part.Geometry().blocks) + " blocks"});
    }
}

void AddFpgaRecords(std::vector<Misuse>& misuses, const Fpga& fpga)
{
    for (const CutOperation& cut : fpga.CutOperations()) {
        misuses.push_back({Misuse::CutOperation, cut.socket, At(cut.page),
                           std::string("sequencer's ") + (cut.program ? "program" : "compare") +
                               " cut off: its lines were taken before its result was read"});
    }
    for (const uint32_t address : fpga.StrayAccesses())
        misuses.push_back({Misuse::StrayAccess, std::nullopt, "",
                           "access to " + Hex(address) + ", where no register is"});
}

std::string LineOf(const Misuse& misuse, const std::string& where)
{
    const std::string socket =
        misuse.socket ? "socket " + std::to_string(SocketNumber(*misuse.socket)) : "FPGA";
    return "record: " + socket + (where.empty() ? "" : " " + where) + ": " + misuse.what;
}

} // namespace

std::vector<Misuse> MisusesOf(const Site& site, uint32_t sockets)
{
    std::vector<Misuse> misuses;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        if (InMask(sockets, socket))
            AddPartRecords(misuses, socket, site.Part(socket));
    }
    AddFpgaRecords(misuses, site.fpga);
    std::ranges::stable_sort(misuses, {},
                             [](const Misuse& misuse) { return misuse.socket.value_or(SOCKETS); });
    return misuses;
}

std::vector<std::string> MisuseLines(const std::vector<Misuse>& misuses)
{
    // The kinds in the order in which each first comes.
    std::vector<std::vector<const Misuse*>> kinds;
    for (const Misuse& misuse : misuses) {
        const auto same_kind = [&misuse](const std::vector<const Misuse*>& kind) {
            return kind.front()->socket == misuse.socket && kind.front()->what == misuse.what;
        };
        if (const auto kind = std::ranges::find_if(kinds, same_kind); kind != kinds.end())
            kind->push_back(&misuse);
        else
            kinds.push_back({&misuse});
    }

    std::vector<std::string> lines;
    for (const std::vector<const Misuse*>& kind : kinds) {
        const size_t shown = kind.size() == LINES_OF_A_KIND + 1 ? kind.size() : LINES_OF_A_KIND;
        for (size_t at = 0; at < std::min(kind.size(), shown); ++at)
            lines.push_back(LineOf(*kind[at], kind[at]->where));
        if (kind.size() > shown) {
            lines.push_back(LineOf(*kind.front(), "") + " (" + std::to_string(kind.size() - shown) +
                            " more)");
        }
    }
    return lines;
}

bool AnyForbidden(const std::vector<Misuse>& misuses)
{
    return std::ranges::any_of(misuses, [](const Misuse& misuse) { return !misuse.allowed; });
}

} // namespace site
