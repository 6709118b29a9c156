// Runs every row of the table of schemes once. Standard output has a line for each row: a digest of
// each of its four parts, the blocks that the scheme programs and verifies, and the verdict of each
// socket. It must be the same on every processor. Standard error has the log: the outcome and event
// log of each row that did not pass, what the site holds against the module, the most that any row
// took of the module's pool and heap, and last the rows that did not pass. It fails if a row does,
// or if the heap would not have been enough.
//
//     scheme_survey                 prints the lines
//     scheme_survey --check FILE    prints instead the rows whose lines differ from those pinned
//                                   in FILE, once each, and fails if any does
//     scheme_survey --pin FILE      writes the lines into FILE, under its leading comment, whether
//                                   or not every row passed
#include "bench/BuiltScheme.h"
#include "bench/ModuleHeap.h"
#include "bench/PinnedRows.h"
#include "bench/SurveyedJob.h"
#include "module/bbm/BadBlockMgr.h"
#include "module/frame/LM_Phapi.h"
#include "tests/module/schemes/SchemeJob.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

extern "C" const uint32_t __heap_size;

namespace {

// FNV-1a, 64 bits.
class Digest {
public:
    void Add(uint32_t value) { m_value = (m_value ^ value) * 0x100000001B3; }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 0xCBF29CE484222325;
};

uint64_t DigestOf(const site::NandPart& part)
{
    Digest digest;
    for (const uint32_t block : BlocksWithData(part)) {
        digest.Add(block);
        for (uint32_t page = 0; page < part.Geometry().pages_per_block; ++page) {
            for (const uint8_t byte : part.Page(block, page))
                digest.Add(byte);
        }
    }
    return digest.Value();
}

struct Record {
    size_t bytes = 0;
    std::string holder = "none";

    void Offer(size_t used, const SchemeRow& row)
    {
        if (used > bytes)
            *this = {used, LabelOf(row)};
    }
};

// Prints what the site holds against the module in the row's job, and answers whether it is none.
bool NoMisuseRecorded(const SchemeJob& job, const SchemeRow& row)
{
    const std::vector<site::Misuse> misuses = UnexpectedMisuses(job, row);
    for (const std::string& line : site::MisuseLines(misuses))
        std::fprintf(stderr, "row %s: %s\n", LabelOf(row).c_str(), line.c_str());
    return misuses.empty();
}

// "pass, pass, pass, fail read at block 0 page 2", by socket index; then "; stopped" and the
// error, where they ended the job.
std::string OutcomeOf(const site::JobResult& result)
{
    std::string outcome;
    for (const site::Verdict& verdict : result.verdicts)
        outcome += (outcome.empty() ? "" : ", ") + site::ToString(verdict);
    if (result.stopped)
        outcome += "; stopped";
    if (result.error)
        outcome += "; " + site::ToString(*result.error);
    return outcome;
}

std::string LineOf(const SchemeRow& row, const SchemeJob& job)
{
    char line[160];
    int length = std::snprintf(line, sizeof line, "%-24s", LabelOf(row).c_str());
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        length += std::snprintf(line + length, sizeof line - length, " %016" PRIx64,
                                DigestOf(job.Part(socket)));
    }
    // The algorithm is still loaded, with the scheme as the job left it.
    BadBlockMgr& scheme = *LastBuiltScheme();
    const uint32_t programmed = scheme.NumBlocksProgGet();
    const uint32_t verified = scheme.NumBlocksReadGet();
    std::snprintf(line + length, sizeof line - length, " %4" PRIu32 " %4" PRIu32, programmed,
                  verified);
    return line + (" " + OutcomeOf(job.Result()));
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Request> request = RequestOf(argc, argv);
    if (!request)
        return 2;
    // Whole lines, where the lines and the log go to one pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Record pool;
    Record heap;
    std::vector<std::string> not_passed;
    std::vector<std::string> lines;
    for (const SchemeRow& row : AllRows()) {
        const SchemeJob job(row, SURVEYED_OPERATIONS);
        pool.Offer(LM_Phapi::PoolBytesInUse(), row);
        heap.Offer(TakeModuleHeapPeak(), row);
        const bool all_sockets_passed = job.Passed() == ALL_SOCKETS;
        if (!all_sockets_passed) {
            std::ostringstream result;
            result << job.Result();
            std::fprintf(stderr, "row %s did not pass: %s\nevent log:\n%s", LabelOf(row).c_str(),
                         result.str().c_str(), job.EventLog().c_str());
        }
        const bool nothing_recorded = NoMisuseRecorded(job, row);
        if (!all_sockets_passed)
            not_passed.push_back(LabelOf(row));
        else if (!nothing_recorded)
            not_passed.push_back(LabelOf(row) + " (by the site's records)");
        lines.push_back(LineOf(row, job));
        if (request->kind == Request::PRINT)
            std::printf("%s\n", lines.back().c_str());
    }

    std::fprintf(stderr, "pool: %zu of %u bytes (row %s); heap: %zu of %u bytes (row %s)\n",
                 pool.bytes, LM_Phapi::POOL_BYTES, pool.holder.c_str(), heap.bytes, __heap_size,
                 heap.holder.c_str());
    bool as_pinned = true;
    if (request->kind == Request::CHECK)
        as_pinned = SameAsPinned(lines, request->file);
    if (request->kind == Request::PIN)
        as_pinned = Pin(lines, request->file);
    std::fflush(stdout);
    if (heap.bytes > __heap_size)
        std::fprintf(stderr, "The module's heap would not have been enough.\n");
    if (!not_passed.empty()) {
        std::string labels;
        for (const std::string& label : not_passed)
            labels += (labels.empty() ? "" : ", ") + label;
        std::fprintf(stderr, "Rows that did not pass: %s. The survey fails until they do.\n",
                     labels.c_str());
    }
    return not_passed.empty() && as_pinned && heap.bytes <= __heap_size ? 0 : 1;
}
