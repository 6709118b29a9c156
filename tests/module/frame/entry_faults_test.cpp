// The module's own process builds the algorithm, registers the firmware and destroys the algorithm
// on a 4000-byte stack, which has no room for unwinding an exception. Whatever the site does
// wrong, none of that may raise: the errors wait for the firmware's own calls, or are printed.
#include "module/frame/LM_Phapi.h"
#include "site/fpga/RegisterMap.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

using namespace site;
using testing::HasSubstr;

namespace {

const TestDevice SMALL = {.blocks = 8};

struct Trouble {
    std::string name;
    std::function<void(TestSite&)> before_job;
    std::function<void(TestSite&)> before_destroy = [](TestSite&) {};
    std::string console = ""; // what destroying prints
};

// Loads the module, runs a job, and destroys the algorithm; fails the test where one of the
// entry process's steps raised.
std::string Endure(const Trouble& trouble, Engine engine)
{
    TestSite site(SMALL, engine);
    site.image->Fill({0, SMALL.blocks});
    trouble.before_job(site);

    try {
        site.Algorithm();
    } catch (const ProgException& error) {
        ADD_FAILURE() << "handing over the algorithm raised " << ToString(error);
        return "";
    }
    EXPECT_EQ(site.firmware.exceptions_thrown, 0u) << "building the algorithm raised";
    site.RunJob();
    trouble.before_destroy(site);

    const uint32_t raised = site.firmware.exceptions_thrown;
    const size_t console_before = site.Console().size();
    site.Unload();
    EXPECT_EQ(site.firmware.exceptions_thrown, raised) << "destroying raised";
    EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 0u);
    return site.Console().substr(console_before);
}

// How many buffers a whole job asks the firmware for.
uint32_t BufferRequests(Engine engine)
{
    TestSite site(SMALL, engine);
    site.image->Fill({0, SMALL.blocks});
    EXPECT_EQ(site.RunJob().Passed(), ALL_SOCKETS);
    site.Unload();
    return site.firmware.buffer_requests;
}

TEST(EntryProcess, RaisesNothingWhateverTheSiteDoesWrong)
{
    const auto stuck = [](uint32_t address, uint32_t high) {
        return [=](TestSite& site) { site.fpga.Faults() = {{address, high}}; };
    };
    std::vector<Trouble> troubles = {
        {"register test fails", stuck(reg::COMPARE, 0x1)},
        {"sequencer stuck busy", stuck(reg::SEQ_CONTROL, 0x1), [](TestSite&) {},
         "Error at NANDAPI line 1718: Clear: SM busy fail\n"},
        {"parts never ready",
         [](TestSite& site) {
             for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
                 site.Part(socket).Faults().stuck_busy = true;
         }},
        {"stop at once", [](TestSite& site) { site.firmware.faults.stop_at_check = 1; }},
        {"unknown board", [](TestSite& site) { site.fpga.Write32(reg::BR3, 0); }},
    };
    // The engine breaks only after the job, so that only the destructor meets it.
    const struct {
        uint32_t address;
        uint32_t high;
        std::string console;
    } resets[] = {
        {reg::SEQ_CONTROL, 0x1, "Error at NANDAPI line 1718: Clear: SM busy fail\n"},
        {reg::SEQ_CONTROL, 0x10, "Error at NANDAPI line 1721: Clear: SM reset failed\n"},
        {reg::SEQ_COMPARE_QUEUE, 0x2,
         "Error at NANDAPI line 1724: Clear: Compare result reset failed\n"},
        {reg::SEQ_BIT_ERRORS, 0x2,
         "Error at NANDAPI line 1727: Clear: BitError result reset failed\n"},
    };
    for (const auto& reset : resets)
        troubles.push_back({"reset fails at the end", [](TestSite&) {},
                            stuck(reset.address, reset.high), reset.console});

    for (const Engine engine : ALL_ENGINES) {
        for (const Trouble& trouble : troubles) {
            SCOPED_TRACE(trouble.name);
            const std::string console = Endure(trouble, engine);
            if (engine != Engine::Cpu) {
                EXPECT_THAT(console, HasSubstr(trouble.console));
            }
        }
        const uint32_t requests = BufferRequests(engine);
        ASSERT_GT(requests, 0u);
        for (uint32_t refused = 1; refused <= requests; ++refused) {
            SCOPED_TRACE("buffer " + std::to_string(refused) + " refused");
            Endure({"", [=](TestSite& site) { site.firmware.faults.refused_buffer = refused; }},
                   engine);
        }
    }
}

TEST(EntryProcess, AnUnknownBoardIsRaisedByTheFirstOperation)
{
    TestSite site(SMALL);
    site.fpga.Write32(reg::BR3, 0);

    site.Algorithm();
    EXPECT_EQ(site.firmware.exceptions_thrown, 0u);
    EXPECT_THAT(
        site.Console(),
        HasSubstr("Error at LM_Phapi line 240: unable to determine Controller Board type\n"));
    const JobResult result = site.RunJob();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(ToString(*result.error),
              "error 37 at LM_Phapi:240: unable to determine Controller Board type");
}

} // namespace
