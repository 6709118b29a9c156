/*
 * Puts a scheme through tables of cases without running a job. A Trial builds the row's scheme and
 * scans the parts, ExpectVerdicts() repeats the scan on one Trial for each case, so a scan must
 * not carry over the one before, and ExpectRefusals() wants the initialization itself to fail.
 */
#include "tests/module/schemes/ffs/Trial.h"

using namespace testing;

Trial::Trial(const SchemeRow& row, const BadBlockLists& bad_blocks) : BareScheme(row.device)
{
    // Settings and image go in before Build(), so that the scheme finds them when it is built.
    firmware.settings = row.settings;
    if (row.image)
        row.image(*image);
    Build(row.id);
    Scan(bad_blocks);
}

StoredPage Trial::Page(uint32_t socket, uint32_t image_block, uint32_t page) const
{
    return StoredPage(PagesFor(image_block, page)[socket]);
}

void ExpectVerdicts(const SchemeRow& row, const std::vector<PartVerdict>& parts,
                    const BlockList& left_out)
{
    Trial trial(row);
    for (const uint32_t block : left_out)
        trial.scheme->Deselect(block);
    trial.scheme->CommitSelection();
    for (const auto& [bad_blocks, line] : parts) {
        SCOPED_TRACE(LabelOf(row) + " with " + PrintToString(bad_blocks));
        // Otherwise a line from an earlier part could satisfy Contains() below.
        trial.firmware.event_log.clear();
        EXPECT_FALSE(trial.Scan({{{}, bad_blocks}}));
        EXPECT_EQ(trial.FailedSockets(), line != nullptr ? 0b0010 : 0);
        if (line == nullptr)
            continue;
        EXPECT_THAT(trial.firmware.event_log, Contains(line));
        EXPECT_TRUE(trial.Scan({bad_blocks, bad_blocks, bad_blocks, bad_blocks}))
            << "no socket is left";
    }
}

void ExpectRefusals(const std::vector<Refusal>& jobs)
{
    for (const Refusal& job : jobs) {
        EXPECT_THAT(InitializeError(job.row.WithBadBlocks({})),
                    job.message != nullptr ? IsError(job.code, job.message) : IsError(job.code))
            << "case " << &job - jobs.data();
    }
}

TestDevice WithImageOf(uint32_t blocks, TestDevice device)
{
    // Captures the count by value, because the function is called after this one has returned.
    device.adjust = [blocks](DeviceTables& tables) { tables.params.img_blocks = blocks; };
    return device;
}

BlockList operator+(BlockList left, const BlockList& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}
