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
//                                  name, each with those of its rows that do ("234: 234
//                                  234_no_table"); the name is "PartitionScheme::NumBlocksProgGet",
//                                  or "NumBlocksProgGet" of any class. Exits 1 if no row enters
//                                  one, and 2, naming the nearest names, if no function of the
//                                  rooms has that name.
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

std::string Joined(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

int Enters(const char* asked)
{
    // A name that no traced function has would be entered by no row either; it is a mistake, and
    // not an answer.
    if (!AnyFunctionAsked(TracedFunctions(), asked)) {
        std::fprintf(stderr, "no function named %s in module/bbm or module/schemes\n", asked);
        std::fprintf(stderr, "the nearest names: %s\n",
                     Joined(NearestNames(TracedFunctions(), asked)).c_str());
        return 2;
    }
    std::vector<RowEntries> rows;
    for (const SchemeRow& row : AllRows()) {
        const FunctionTrace trace;
        {
            const SchemeJob job(row, SURVEYED_OPERATIONS);
            // The counts of the survey's line, from the scheme as the job left it.
            LastBuiltScheme()->NumBlocksProgGet();
            LastBuiltScheme()->NumBlocksReadGet();
        }
        rows.push_back({row.id, LabelOf(row), trace.Entered()});
    }
    const std::vector<IdEntering> ids = RowsEntering(rows, asked);
    for (const IdEntering& id : ids)
        std::printf("%s\n", LineOf(id).c_str());
    if (ids.empty())
        std::fprintf(stderr, "no row's job enters a function named %s\n", asked);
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
