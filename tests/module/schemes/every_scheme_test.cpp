// What every scheme must do, whatever it writes. One job with the row's four parts sets the
// standard, and the other jobs must leave the same bytes. At the end of each, the site checks that
// no firmware buffer and no pool entry is left.
#include "module/bbm/BadBlockMgr.h"
#include "platform/host/Console.h"
#include "tests/module/schemes/SchemeJob.h"

#include <algorithm>
#include <set>

using namespace site;
using namespace testing;

namespace {

// Passes when both parts hold data in the same blocks and every page of those blocks is equal.
// Blocks without data are settled by the two lists, so their pages are not compared. The page
// count comes from `part`, so both must be of one geometry.
AssertionResult SameBytes(const NandPart& part, const NandPart& standard)
{
    const BlockList blocks = BlocksWithData(part);
    if (const BlockList expected = BlocksWithData(standard); blocks != expected) {
        return AssertionFailure() << "data in blocks " << PrintToString(blocks) << ", not in "
                                  << PrintToString(expected);
    }
    for (const uint32_t block : blocks) {
        for (uint32_t page = 0; page < part.Geometry().pages_per_block; ++page) {
            if (!std::ranges::equal(part.Page(block, page), standard.Page(block, page)))
                return AssertionFailure() << "block " << block << " page " << page << " differs";
        }
    }
    return AssertionSuccess();
}

// `sockets` is a mask with bit n for socket index n. The match is exact, so a part that passes
// unexpectedly fails the check just like one that is missing, and a job error fails it whatever
// passed.
AssertionResult EndsWithPassing(const SchemeSite& site, uint8_t sockets)
{
    if (!site.Error() && site.Passed() == sockets)
        return AssertionSuccess();
    return AssertionFailure() << site.Result() << "\nevent log:\n" << site.EventLog();
}

AssertionResult NothingHeldAgainstTheModule(const SchemeSite& site, const SchemeRow& row)
{
    const std::vector<Misuse> misuses = UnexpectedMisuses(site, row);
    if (misuses.empty())
        return AssertionSuccess();
    return AssertionFailure() << PrintToString(MisuseLines(misuses));
}

bool BadBlocksTouched(const NandPart& part)
{
    return !part.Records().bad_block_erases.empty() || !part.Records().bad_block_programs.empty();
}

// Twice the general limit: schemes with a limit of their own put it near that one.
BlockList HopelessPart(const SchemeRow& row)
{
    uint32_t limit = row.device.max_bad;
    if (const auto setting = row.settings.find("BB: max allowed"); setting != row.settings.end())
        limit = std::get<uint32_t>(setting->second.value);
    // With a limit of 80, blocks 1 to 161 are bad. On a small device the run stops at the last
    // block, and block 0 stays good.
    return BlockRun(1, std::min(2 * limit + 1, row.device.blocks - 1));
}

class EveryScheme : public TestWithParam<SchemeRow> {
protected:
    // Has to run first: it fills `standard`, against which the later jobs are compared. It also
    // takes every part out of the site, so the next job there needs InsertParts().
    void FourPartsPass(SchemeSite& site)
    {
        SCOPED_TRACE("four parts with different bad blocks");
        // No std::set: the PowerPC compiler's library gets < wrong for vectors of 32-bit numbers.
        ASSERT_EQ(row.bad_blocks.size(), MAX_SOCKET_NUM);
        // Each pattern may equal only itself. Two equal ones would hide a job that mixes up the
        // sockets.
        for (const BlockList& pattern : row.bad_blocks)
            ASSERT_EQ(std::ranges::count(row.bad_blocks, pattern), 1);
        site.RunJob();
        ASSERT_TRUE(EndsWithPassing(site, ALL_SOCKETS));
        EXPECT_THAT(site.firmware.event_log, Contains("Bad blocking scheme = " + row.name));

        EXPECT_TRUE(NothingHeldAgainstTheModule(site, row));
        EXPECT_EQ(site.fpga.GivenUpPolls(), 0u) << "a status poll waited to its limit";
        bool touched = false;
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
            SCOPED_TRACE("socket index " + std::to_string(socket));
            EXPECT_NE(site.Placement(socket), "") << "the row writes nothing";
            // Gathered over all four parts, because the row's flag speaks of the whole set. A
            // touch that it denies and a missing one that it claims are both failures.
            touched |= BadBlocksTouched(site.Part(socket));
            standard[socket] = site.TakeOut(socket);
        }
        EXPECT_EQ(touched, row.touches_bad_blocks) << "whether factory-bad blocks were touched";
    }

    // Each socket gets a part like the one that its neighbour had in the fresh module.
    void SecondCycleForgetsTheFirst(SchemeSite& site)
    {
        SCOPED_TRACE("a second power cycle, with the parts' bad blocks moved round by one socket");
        BadBlockPatterns patterns = row.bad_blocks;
        // Socket index 0 now gets pattern 1 and index 3 gets pattern 0, so the part on index n
        // must match standard (n + 1) % 4.
        std::ranges::rotate(patterns, patterns.begin() + 1);
        site.InsertParts(patterns);
        site.RunJob(Writing());
        ASSERT_TRUE(EndsWithPassing(site, ALL_SOCKETS));
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
            EXPECT_TRUE(SameBytes(site.Part(socket), *standard[(socket + 1) % MAX_SOCKET_NUM]))
                << "socket index " << socket;
        }
    }

    void CpuEngineAgrees()
    {
        SCOPED_TRACE("the CPU engine");
        ExpectStandardParts(SchemeJob(row, Writing(), Engine::Cpu), ALL_SOCKETS);
    }

    void StreamAgreesOrRefuses()
    {
        SCOPED_TRACE(row.streams ? "the stream engine, with .streams = true"
                                 : "the stream engine, with .streams = false");
        const SchemeJob job(row, Writing(), Engine::Stream);
        if (row.streams)
            return ExpectStandardParts(job, ALL_SOCKETS);
        // A refusal has to be one of these errors and leave no part passed. A stream job that runs
        // to its end fails here, even with the right bytes.
        EXPECT_THAT(job.Error(), AnyOf(IsError(552, "TW not compatible with this BBM\n"),
                                       IsError(553, "buf_p != data_pp[0]"),
                                       IsError(553, "TW des not support  partial page yet\n")));
        EXPECT_EQ(job.Passed(), 0);
    }

    void PartsBeyondTheBudgetFailAlone()
    {
        SCOPED_TRACE("far too many bad blocks on socket index 1, and .beyond_budget on index 2");
        BadBlockPatterns patterns = row.bad_blocks;
        patterns[1] = HopelessPart(row);
        // Bit 1 is clear from the start, for the hopeless part. 0b1001 clears bit 2 as well, which
        // leaves indexes 0 and 3 to pass with their usual patterns.
        uint8_t passing = 0b1101;
        if (!row.beyond_budget.empty()) {
            patterns[2] = row.beyond_budget;
            passing = 0b1001;
        }
        const SchemeJob job(row.WithBadBlocks(patterns), Writing());
        ExpectStandardParts(job, passing);
        for (const uint32_t socket : {1, 2})
            EXPECT_TRUE(row.touches_bad_blocks || !BadBlocksTouched(job.Part(socket)));
    }

    const SchemeRow& row = GetParam();

private:
    // On new parts an erase changes nothing, unless it wipes a factory mark.
    Operations Writing() const
    {
        if (row.touches_bad_blocks)
            return {Operation::Erase, Operation::Program, Operation::Verify};
        return PROGRAM_AND_VERIFY;
    }

    // The mask is used twice: the job must end with just these sockets passing, and only they are
    // compared with the standard. FourPartsPass() must have succeeded before.
    void ExpectStandardParts(const SchemeSite& site, uint8_t passing) const
    {
        ASSERT_TRUE(EndsWithPassing(site, passing));
        EXPECT_TRUE(NothingHeldAgainstTheModule(site, row));
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
            // The shift binds tighter than the &: 0b1101 >> 1 & 1 is 0, so socket index 1 is
            // skipped.
            if ((passing >> socket & 1) == 0)
                continue;
            EXPECT_TRUE(SameBytes(site.Part(socket), *standard[socket]))
                << "socket index " << socket;
            // Equal bytes do not show whether a bad block was erased or programmed, so the records
            // are compared apart.
            EXPECT_EQ(BadBlocksTouched(site.Part(socket)), BadBlocksTouched(*standard[socket]))
                << "socket index " << socket;
        }
    }

    // By socket index, and null until FourPartsPass() has run. Shared ownership keeps the parts
    // alive after the site that programmed them is gone.
    std::shared_ptr<NandPart> standard[MAX_SOCKET_NUM];
};

// One test, because each test is a process of its own and would have to set the standard again.
TEST_P(EveryScheme, RunsItsRow)
{
    {
        SchemeSite site(row);
        // A fatal failure returns only from the helper. Without this macro the test would go on
        // and dereference parts of the standard that were never set.
        ASSERT_NO_FATAL_FAILURE(FourPartsPass(site));
        SecondCycleForgetsTheFirst(site);
    }
    CpuEngineAgrees();
    StreamAgreesOrRefuses();
    if (row.has_budget)
        PartsBeyondTheBudgetFailAlone();
}

INSTANTIATE_TEST_SUITE_P(Table, EveryScheme, ValuesIn(AllRows()), PrintToStringParamName());

TEST(SchemeTable, HasARowForEveryRegisteredId)
{
    // The probe finds an id once however often it is registered, and none from 1024 up, so such
    // cases show only as a difference between the two counts at the end.
    constexpr int ID_LIMIT = 1024;
    std::set<uint32_t> ids_with_rows;
    for (const SchemeRow& row : AllRows())
        ids_with_rows.insert(row.id);

    int registered = 0;
    for (int id = 0; id < ID_LIMIT; ++id) {
        BadBlockMgr::QueryFunction query = nullptr;
        if (!BadBlockMgr::GetBBSchemeCallBack(id, &query))
            continue;
        ++registered;
        EXPECT_TRUE(ids_with_rows.contains(id)) << "scheme " << id << " has no row";
    }

    const platform::host::ConsoleListener silence([](std::string_view) {});
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), registered)
        << "an id is registered twice, or is huge";
}

} // namespace
