/*
 * Checks when a scan fails a socket because two image blocks would land on one physical block, or
 * a block with data has nowhere to go. A test scheme translates through a map that tests change,
 * generates a table page and leaves one block out on one socket. A job combines it with an image
 * of full, nearly blank and blank blocks. Tests set the moves before the scan, because the check
 * runs inside the scan notification, and then read the failures and the event log.
 */
#include "module/bbm/BBMgr_None.h"
#include "module/bbm/BlockMap.h"
#include "module/bbm/SocketPages.h"
#include "tests/support/BareScheme.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr uint32_t SOCKET = 2;
constexpr uint32_t TABLE_BLOCK = 30;
constexpr uint32_t DROPPED_BLOCK = 20;

// One to one but for what a test moves. It generates one block, and leaves one out on SOCKET.
class Movable final : public BBMgr_None {
public:
    // The map starts as identity on each socket, so only the moves a test makes can cause a
    // collision.
    explicit Movable(const BB_SCHEME_PARAMS& params) : BBMgr_None(params), map(*this), table(*this)
    {
        for (const uint32_t socket : SOCKETS) {
            map.SetIdentity(socket);
            PutText(table.Page(socket), 0, "table");
        }
    }

    bool BadBlocksReadNotify() override
    {
        CheckOwnBlocks({.op = AlgorithmTypes::BBSCAN});
        return NoSocketLeft();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        map.Translate(block, phys);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        // Counted before anything else, so that a test can tell whether the check looked at pages
        // at all.
        ++pages_asked;
        BBMgr_None::PageDataGet(block, page, mode, data, window);
        // The base class sets mode and data first; the table replaces them afterwards. Block 30 is
        // blank in the image, so this page is all that gives it data.
        if (block == TABLE_BLOCK && page == 1)
            table.HandOut(mode, data);
        if (block == DROPPED_BLOCK)
            LeaveOut(SOCKET, mode, data);
    }

    int GetNumBlocksPreProg() override { return pre_programmed; }

    BlockMap map;
    SocketPages table;
    int pre_programmed = 0;
    uint32_t pages_asked = 0;
};

// Blocks 0 to 3 and DROPPED_BLOCK are full, block 4 has one programmed bit, the others are blank.
struct Job : BareScheme {
    Job() : BareScheme({.pages_per_block = 4})
    {
        // The one zero bit is in the last byte, 2111, of the last page, 3, so a check that stops
        // early would take block 4 for blank.
        const uint8_t one_bit[] = {0xFE};
        image->Fill({0, 3}).Fill({DROPPED_BLOCK, DROPPED_BLOCK}).Put(4, 3, 2111, one_bit);
    }

    Movable& movable = Build<Movable>();
};

TEST(OwnBlockCheck, FailsASocketOnlyWhereDataWouldBeLost)
{
    const struct {
        const char* story;
        // Pairs of image block and the block it goes to on SOCKET.
        std::vector<std::pair<uint32_t, uint32_t>> moves;
        // The expected log line, or null where the scan must pass. A failing case expects exactly
        // one line, even where two blocks are affected, as in "no block".
        const char* line;
    } cases[] = {
        {"an exchange", {{1, 2}, {2, 1}}, nullptr},
        {"padding parked on one block", {{10, 31}, {11, 31}}, nullptr},
        {"padding under data", {{10, 1}, {2, 11}}, nullptr},
        {"padding without a block", {{10, NO_BLOCK}, {11, 32}, {12, 25}}, nullptr},
        {"data that the scheme leaves out", {{DROPPED_BLOCK, NO_BLOCK}}, nullptr},
        {"two on one", {{1, 2}}, "Image block 2 would overwrite the data in block 2 on Skt2"},
        {"one bit", {{4, 0}}, "Image block 4 would overwrite the data in block 0 on Skt2"},
        {"a table", {{3, 30}}, "Image block 30 would overwrite the data in block 30 on Skt2"},
        {"no block", {{1, NO_BLOCK}, {2, 3}}, "No good block for image block 1 on Skt2"},
        {"past the device", {{3, 32}}, "No good block for image block 3 on Skt2"},
        {"a bad block", {{3, 25}}, "No good block for image block 3 on Skt2"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.story);
        // A new job for each case keeps moves, log and failures from carrying over.
        Job job;
        for (const auto& [block, phys] : test.moves)
            job.movable.map.Set(SOCKET, block, phys);
        // Block 25 is bad on SOCKET, which makes it no valid target for data, though blank block
        // 12 may be sent there.
        job.Scan({{{}, {}, {25}, {}}});
        if (test.line == nullptr) {
            EXPECT_EQ(job.FailedSockets(), 0) << EventLogOf(job.firmware);
            continue;
        }
        EXPECT_THAT(job.firmware.event_log, ElementsAre(test.line));
        EXPECT_THAT(job.firmware.failures,
                    ElementsAre(site::FailureReport{AlgorithmTypes::BBSCAN, 1 << SOCKET, 0, 1}));
    }
}

// With one block for each image block no data can collide, so the check must finish without asking
// for pages.
TEST(OwnBlockCheck, LooksAtNoPageWhileEveryBlockHasItsOwn)
{
    Job job;
    job.Scan();
    EXPECT_EQ(job.movable.pages_asked, 0u);
}

TEST(OwnBlockCheck, ConcernsOnlyWhatIsToBeProgrammed)
{
    Job job;
    // This collision stays for all three scans. Each scan has another reason to ignore it: no
    // program job, block 1 not selected, the socket taken out. The failures are compared once,
    // after the last scan.
    job.movable.map.Set(SOCKET, 1, 2);
    job.firmware.program_job = false;
    job.Scan();

    job.firmware.program_job = true;
    job.movable.Deselect(1);
    job.Scan();

    // Selected again, so that the missing socket is the only reason left.
    job.movable.Select(1);
    job.TakeOut(SOCKET);
    job.Scan();
    EXPECT_THAT(job.firmware.failures, testing::IsEmpty());
}

// A deselected block is normally no concern, but here the first scan saw block 30 as programmed
// ahead of the rest. Data moved onto it must still fail the socket in the second scan.
TEST(OwnBlockCheck, RemembersATableThatTheLastPartsGotFirst)
{
    Job job;
    job.movable.pre_programmed = 1;
    job.Scan();
    job.movable.Deselect(TABLE_BLOCK); // as the algorithm does once it is written

    job.movable.map.Set(SOCKET, 3, TABLE_BLOCK);
    job.Scan();
    EXPECT_EQ(job.FailedSockets(), 1 << SOCKET);
}

} // namespace
