// Which code of the rooms of bad-block handling (module/bbm, module/schemes) each scheme runs, read
// from a trace of the functions that its jobs enter. The program links a copy of the module built
// to report each entry into a function of those rooms (FunctionTrace.h).
//
//     scheme_cores                 prints, for every registered id, the class chain of its scheme
//                                  and the functions that answer NumBlocksProgGet, NumBlocksReadGet
//                                  and BlockNumTranslate, as a table of Markdown; each id's scheme
//                                  is the one of its first row in the table of schemes, after a
//                                  power cycle with the row's parts
//     scheme_cores --check FILE    and compares the table with the one in FILE
//     scheme_cores --pin FILE      and writes it into FILE
//     scheme_cores --enters NAME   prints, one a line, the ids of the rows whose job, as the survey
//                                  runs it from power-up to power-down, enters a function of that
//                                  name: "PartitionScheme::NumBlocksProgGet", or "NumBlocksProgGet"
//                                  of any class. Exits 1 if no row enters one.
//
// It fails if the program's symbols do not name a function that answers.
#include "bench/BuiltScheme.h"
#include "bench/FunctionTrace.h"
#include "bench/PinnedRows.h"
#include "bench/SchemeAnswers.h"
#include "bench/SurveyedJob.h"
#include "module/bbm/BadBlockMgr.h"
#include "tests/module/schemes/SchemeJob.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

std::string LineOf(const SchemeRow& row)
{
    FunctionTrace trace;
    const SchemeJob job(row, SURVEYED_OPERATIONS);
    trace.Stop();
    BadBlockMgr& scheme = *LastBuiltScheme();
    const Answers answers = AnswersOf(scheme, trace);
    return "| " + std::to_string(row.id) + " | " + ClassChainOf(scheme) + " | " +
           answers.programmed + " | " + answers.verified + " | " + answers.translated + " |";
}

int Table(const Request& request)
{
    std::vector<std::string> lines = {
        "| Id | Classes, the scheme's own first | NumBlocksProgGet | NumBlocksReadGet | "
        "BlockNumTranslate |",
        "|---|---|---|---|---|",
    };
    uint32_t last_id = UINT32_MAX;
    bool all_named = true;
    for (const SchemeRow& row : AllRows()) {
        if (row.id == last_id)
            continue;
        last_id = row.id;
        lines.push_back(LineOf(row));
        if (lines.back().find('?') != std::string::npos) {
            std::fprintf(stderr, "id %u: a function without a name: %s\n", row.id,
                         lines.back().c_str());
            all_named = false;
        }
    }
    if (!all_named)
        return 1;
    if (request.kind == Request::CHECK)
        return SameAnswers(lines, request.file) ? 0 : 1;
    if (request.kind == Request::PIN)
        return PinAnswers(lines, request.file) ? 0 : 1;
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

int Enters(const char* asked)
{
    std::vector<RowEntries> rows;
    for (const SchemeRow& row : AllRows()) {
        const FunctionTrace trace;
        {
            const SchemeJob job(row, SURVEYED_OPERATIONS);
            // The counts of the survey's line, from the scheme as the job left it.
            LastBuiltScheme()->NumBlocksProgGet();
            LastBuiltScheme()->NumBlocksReadGet();
        }
        rows.push_back({row.id, trace.Entered()});
    }
    const std::vector<uint32_t> ids = IdsEntering(rows, asked);
    for (const uint32_t id : ids)
        std::printf("%u\n", id);
    return ids.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 3 && std::strcmp(argv[1], "--enters") == 0)
            return Enters(argv[2]);
        const std::optional<Request> request = RequestOf(argc, argv);
        if (!request) {
            std::fprintf(stderr, "       %s --enters NAME\n", argv[0]);
            return 2;
        }
        return Table(*request);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
