// Every row of the table of schemes, both erase styles and every engine, with factory-bad blocks
// where each scheme keeps something: at and just past the ends of each run of blocks that it
// erases, writes or selects, blocks 0 and 1, and the device's last four. Whatever the verdict, the
// parts and the FPGA must hold nothing against the module: a factory mark that is erased is lost
// for good.
//
// It takes minutes, so it is a program of its own, whose tests only make sweep runs (ctest
// -L campaign), as CI does; make test leaves them out.
#include "tests/module/schemes/SchemeJob.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace site;
using namespace testing;

namespace {

constexpr uint32_t LAST_BLOCKS = 4;

// Every block, for the erase: the scheme's own areas lie mostly beyond the row's selection.
SchemeRow SelectingAll(const SchemeRow& row)
{
    return row.Selecting({{0, row.device.blocks - 1}});
}

void AddRuns(const std::set<uint32_t>& blocks, std::vector<BlockRange>& runs)
{
    const size_t first_run = runs.size();
    for (const uint32_t block : blocks) {
        if (runs.size() > first_run && runs.back().last + 1 == block)
            runs.back().last = block;
        else
            runs.push_back({block, block});
    }
}

// The runs of blocks that a job on parts without bad blocks reaches, each kind apart: those that
// it erases, those that it writes, and those that the scheme has selected for each, where its
// areas lie whether or not the row's image reaches them.
void AddRunsReached(SchemeSite& site, std::vector<BlockRange>& runs)
{
    std::set<uint32_t> erased;
    std::set<uint32_t> written;
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        const NandPart& part = site.Part(socket);
        erased.insert(part.Records().erases.begin(), part.Records().erases.end());
        for (const uint32_t block : BlocksWithData(part))
            written.insert(block);
    }
    AddRuns(erased, runs);
    AddRuns(written, runs);
    for (const SECTOR_KIND_E kind : {SECTOR_ERASE, SECTOR_PROGRAM}) {
        std::set<uint32_t> selected;
        for (uint32_t block = 0; block < site.device.blocks; ++block) {
            if (site.firmware.SectorEnableGet(kind, block) != 0)
                selected.insert(block);
        }
        AddRuns(selected, runs);
    }
}

// Those of the scheme's own erase of every block, and those of the row's job. One site at a time.
std::vector<BlockRange> RunsReached(const SchemeRow& row)
{
    const SchemeRow fresh = row.InEraseStyle(true).WithBadBlocks({});
    std::vector<BlockRange> runs;
    {
        SchemeJob job(SelectingAll(fresh), {Operation::Erase});
        AddRunsReached(job, runs);
    }
    SchemeJob job(fresh, DEFAULT_OPERATIONS);
    AddRunsReached(job, runs);
    return runs;
}

// Blocks 0 and 1, the first and the last block of each run and the blocks just past them (a
// scheme may map a bad block in its area onto its neighbour, or erase the gap between two areas),
// and the device's last four; one on each part of a job, for a scheme may fail a part for any of
// them, and then leave it alone.
std::vector<BadBlockPatterns> Placements(const SchemeRow& row, const std::vector<BlockRange>& runs)
{
    const uint32_t blocks_in_device = row.device.blocks;
    BlockList blocks = {0, 1};
    for (const BlockRange& run : runs) {
        blocks.push_back(run.first);
        blocks.push_back(run.last);
        if (run.first > 0)
            blocks.push_back(run.first - 1);
        if (run.last + 1 < blocks_in_device)
            blocks.push_back(run.last + 1);
    }
    for (uint32_t block = blocks_in_device - LAST_BLOCKS; block < blocks_in_device; ++block)
        blocks.push_back(block);
    std::ranges::sort(blocks);
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());

    std::vector<BadBlockPatterns> jobs;
    for (size_t at = 0; at < blocks.size(); ++at) {
        if (at % MAX_SOCKET_NUM == 0)
            jobs.emplace_back();
        jobs.back().push_back({blocks[at]});
    }
    return jobs;
}

// Scheme 0 erases factory marks on purpose. A scheme's own block is erased and then written
// whatever it holds: its erase only where the job goes on to program it on that part.
bool OwnDoing(const SchemeRow& row, const Misuse& misuse, const std::vector<Misuse>& misuses)
{
    if (misuse.kind != Misuse::MarkedBlockErase && misuse.kind != Misuse::MarkedBlockProgram)
        return false;
    if (row.id == 0)
        return true;
    if (row.OwnBlock() != misuse.page.block)
        return false;
    return misuse.kind == Misuse::MarkedBlockProgram ||
           std::ranges::any_of(misuses, [&](const Misuse& other) {
               return other.kind == Misuse::MarkedBlockProgram && other.socket == misuse.socket &&
                      other.page.block == misuse.page.block;
           });
}

AssertionResult NothingHeldAgainst(const SchemeSite& site, const SchemeRow& row)
{
    const std::vector<Misuse> misuses = MisusesOf(site, ALL_SOCKETS);
    std::vector<Misuse> held = misuses;
    std::erase_if(held, [&](const Misuse& misuse) {
        return misuse.Allowed() || OwnDoing(row, misuse, misuses);
    });
    if (held.empty())
        return AssertionSuccess();
    return AssertionFailure() << PrintToString(MisuseLines(held)) << "\n" << site.Result();
}

// A scheme's own block may carry the image's bad-block mark, which the mark check refuses: it
// must do so before the block loses its factory mark.
std::vector<SchemeRow> RowsToSweep()
{
    std::vector<SchemeRow> rows;
    for (const SchemeRow& row : AllRows()) {
        if (!row.OwnBlock()) {
            rows.push_back(row);
            continue;
        }
        for (const uint32_t check : {0u, 1u}) {
            SchemeRow checked = row.With({{"Check BB Marker In DataFile", check}});
            checked.variant += (checked.variant.empty() ? "" : "_") + std::string("mark_check_") +
                               std::to_string(check);
            rows.push_back(checked);
        }
    }
    return rows;
}

class SchemeSweep : public TestWithParam<SchemeRow> {};

// The erase is the CPU's on every engine, so a job that only erases runs on one.
TEST_P(SchemeSweep, KeepsEveryFactoryMark)
{
    const SchemeRow& row = GetParam();
    const Operations erase_only = {Operation::Erase};
    for (const BadBlockPatterns& patterns : Placements(row, RunsReached(row))) {
        for (const bool scheme_style : {false, true}) {
            const SchemeRow swept = row.InEraseStyle(scheme_style).WithBadBlocks(patterns);
            const auto run = [&](const SchemeRow& job_row, const Operations& operations,
                                 Engine engine) {
                SCOPED_TRACE(PrintToString(engine) + (scheme_style ? ", scheme-style erase" : "") +
                             (operations.size() == 1 ? ", erase only" : "") +
                             (&job_row == &swept ? "" : ", all blocks selected") + ", bad blocks " +
                             PrintToString(patterns));
                const SchemeJob job(job_row, operations, engine);
                EXPECT_TRUE(NothingHeldAgainst(job, row));
                if (!job.Error() && job.Passed() == ALL_SOCKETS) {
                    EXPECT_EQ(job.fpga.GivenUpPolls(), 0u) << "a status poll waited to its limit";
                }
            };
            for (const Engine engine : ALL_ENGINES)
                run(swept, DEFAULT_OPERATIONS, engine);
            run(swept, erase_only, Engine::Sequencer);
            run(SelectingAll(swept), erase_only, Engine::Sequencer);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SchemeSweep, ValuesIn(RowsToSweep()), PrintToStringParamName());

} // namespace
