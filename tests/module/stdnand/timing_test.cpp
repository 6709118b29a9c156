// The parts take their data sheet's times, and the algorithm's poll limits and the pauses between
// its polls decide whether a part is ready in time. A poll is a register read of a quarter of a
// microsecond; the algorithm pauses a microsecond after each, ten in an erase.
#include "platform/host/Processor.h"
#include "tests/support/TestSite.h"

using namespace site;

namespace {

// Parts slower than a limit fail where that limit is; those within it pass on every engine.
TEST(PartTimes, DecideTogetherWithThePollLimitsWhichPartIsReadyInTime)
{
    const struct {
        const char* what;
        NandTimes times;
        const char* cpu;
        const char* sequencer; // and stream
    } cases[] = {
        {"the data sheet's", {}, "pass", "pass"},
        {"the longest program", {.program = 700'000}, "pass", "pass"},
        {"the longest erase", {.erase = 3'000'000}, "pass", "pass"},
        {"a slow erase of 10 ms, within the limit", {.erase = 10'000'000}, "pass", "pass"},
        // 30 polls of 1.25 microseconds.
        {"a read of 40 us",
         {.read = 40'000},
         "fail read at block 0 page 0",
         "fail read at block 0 page 0"},
        // 750 polls; the sequencer waits for a part for up to 5 ms itself.
        {"a program of 1 ms", {.program = 1'000'000}, "fail program at block 0 page 1", "pass"},
        // 30000 polls of 10.25 microseconds.
        {"an erase of 320 ms",
         {.erase = 320'000'000},
         "fail erase at block 0 page 0",
         "fail erase at block 0 page 0"},
    };
    for (const Engine engine : ALL_ENGINES) {
        for (const auto& [what, times, cpu, sequencer] : cases) {
            SCOPED_TRACE(testing::Message() << what << ", " << testing::PrintToString(engine));
            TestSite site({.blocks = 8}, engine); // four for the image, and room to skip
            NandConfig slow = site.device.Part();
            slow.times = times;
            site.Insert(2, slow);
            site.image->Fill({0, 3});

            const JobResult result = site.RunJob();
            EXPECT_EQ(ToString(result.verdicts[2]), engine == Engine::Cpu ? cpu : sequencer);
            for (const uint32_t socket : {0, 1, 3})
                EXPECT_EQ(ToString(result.verdicts[socket]), "pass") << socket;
        }
    }
}

// Two clocks of 48 MHz for each of the page's 2112 data cycles, and the part's 300 microseconds:
// the processor prepares the next page meanwhile.
TEST(PartTimes, ASequencerPageTakesThePartsTimeAndItsCyclesWithoutWaitStates)
{
    constexpr uint64_t PAGE_NANOSECONDS = 300'000 + 2112 * 2 * 1'000'000'000ull / 48'000'000;
    constexpr uint32_t PAGES = 64;

    TestSite site({.blocks = 8}, Engine::Sequencer);
    site.image->Fill({0, 1});
    site.Select({{0, 0}});
    site.Initialize();
    site.PowerUp();
    const uint64_t started = platform::host::processor.nanoseconds;
    EXPECT_EQ(site.Run(Operation::Program), 0);
    const uint64_t spent = platform::host::processor.nanoseconds - started;
    site.PowerDown();

    EXPECT_GE(spent, PAGES * PAGE_NANOSECONDS);
    EXPECT_LE(spent, PAGES * PAGE_NANOSECONDS * 11 / 10);
    EXPECT_TRUE(site.Holds(0, 0, 0));
}

} // namespace
