// For every registered id, the class chain of its scheme and the functions that answer
// NumBlocksProgGet, NumBlocksReadGet and BlockNumTranslate, as a table of Markdown. Each id's
// scheme is the one of its first row in the table of schemes, after a power cycle with the row's
// parts. The program links the module with every call kept, so that its code shows which function
// calls which. It fails if the program's symbols do not name a function that answers.
//
//     scheme_cores                 prints the table
//     scheme_cores --check FILE    and compares it with the one in FILE
//     scheme_cores --pin FILE      and writes it into FILE
#include "bench/BuiltScheme.h"
#include "bench/PinnedRows.h"
#include "bench/SchemeAnswers.h"
#include "tests/module/schemes/SchemeJob.h"

#include <cstdio>

namespace {

std::string LineOf(const SchemeRow& row)
{
    const SchemeJob job(row, POWER_UP_ONLY);
    BadBlockMgr& scheme = *LastBuiltScheme();
    const Answers answers = AnswersOf(scheme);
    return "| " + std::to_string(row.id) + " | " + ClassChainOf(scheme) + " | " +
           answers.programmed + " | " + answers.verified + " | " + answers.translated + " |";
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Request> request = RequestOf(argc, argv);
    if (!request)
        return 2;

    std::vector<std::string> lines = {
        "| Id | Classes, the scheme's own first | NumBlocksProgGet | NumBlocksReadGet | "
        "BlockNumTranslate |",
        "|---|---|---|---|---|",
    };
    uint32_t last_id = UINT32_MAX;
    bool all_named = true;
    for (const SchemeRow& row : AllRows()) {
        if (row.id != last_id)
            lines.push_back(LineOf(row));
        last_id = row.id;
        if (lines.back().find('?') != std::string::npos) {
            std::fprintf(stderr, "id %u: a function without a name: %s\n", row.id,
                         lines.back().c_str());
            all_named = false;
        }
    }
    if (!all_named)
        return 1;
    if (request->kind == Request::CHECK)
        return SameAnswers(lines, request->file) ? 0 : 1;
    if (request->kind == Request::PIN)
        return PinAnswers(lines, request->file) ? 0 : 1;
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
