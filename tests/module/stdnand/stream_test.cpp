// Streaming: the stream's position, and the schemes that it cannot serve.
#include "tests/module/stdnand/ScriptedSite.h"

using namespace site;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

constexpr const char* NOT_COMPATIBLE = "TW not compatible with this BBM\n";

// The seeks (3) and reports (2) of the firmware's trace.
std::vector<std::string> StreamMoves(const Firmware& firmware)
{
    std::vector<std::string> moves;
    // The trace fills only while firmware.tracing is on, so a test has to set it before the moves
    // it wants to see. Calls whose first argument starts with 1 are left out.
    std::ranges::copy_if(firmware.calls, std::back_inserter(moves), [](const std::string& call) {
        return call.starts_with("MassStorageCtrl(") && !call.starts_with("MassStorageCtrl(1");
    });
    return moves;
}

// Four blocks of 8 * 2112 bytes, less the 8192 that the firmware has loaded beforehand.
constexpr const char* WHOLE_WINDOW_REPORTED = "MassStorageCtrl(2, 59392)";

} // namespace

// Program starts where the stream already stands, so it only reports: 4 * 8 * 2112 = 67584 bytes,
// less 8192, is 59392. That leaves the stream at the end of the window, and Verify has to seek
// back to 0 first.
TEST(Streaming, SeeksOnlyWhenTheStreamStandsElsewhereAndReportsHowFarItWent)
{
    ScriptedSite site(Engine::Stream);
    site.PowerUp();
    site.firmware.tracing = true;
    EXPECT_EQ(site.RunWindow(Operation::Program, {0, 3}), ALG_RESULT_OK);
    EXPECT_EQ(site.RunWindow(Operation::Verify, {0, 3}), ALG_RESULT_OK);
    site.PowerDown();

    EXPECT_THAT(StreamMoves(site.firmware),
                ElementsAre(WHOLE_WINDOW_REPORTED, "MassStorageCtrl(3, 0)", WHOLE_WINDOW_REPORTED));
}

TEST(Streaming, AFirstPassThatIsStoppedDrainsTheRestOfItsWindow)
{
    ScriptedSite site(Engine::Stream);
    site.PowerUp();
    site.firmware.tracing = true;
    // Page 7 is the last of block 1, so the stop comes between blocks: block 1 is complete and
    // block 2 still erased. The drain then covers blocks 2 and 3.
    site.firmware.stop_button = [&] { return site.Part(0).Programmed(1, 7); };
    EXPECT_EQ(site.RunWindow(Operation::Program, {0, 3}), ALG_RESULT_ABORTED);
    site.PowerDown();

    EXPECT_TRUE(site.Holds(0, 1, 1));
    EXPECT_TRUE(site.IsErased(0, 2));
    EXPECT_THAT(site.Console(), HasSubstr("StdNand::Program_TW() blk 2 to 3 - Calc CRC\n"));
    // The report is the same as for a full pass, so the stream ends up in the same place although
    // half of the window was not programmed.
    EXPECT_THAT(StreamMoves(site.firmware), ElementsAre(WHOLE_WINDOW_REPORTED));
}

TEST(Streaming, AFirstPassThatEndsWithinABlockGivesItsResultAndDrainsTheRest)
{
    ScriptedSite site(Engine::Stream);
    site.GiveOwnPage(0, 0); // which the blank parts do not hold
    site.PowerUp();
    site.firmware.tracing = true;
    // The very first page differs, so nearly the whole window is still to be drained when the
    // result is known.
    EXPECT_EQ(site.RunWindow(Operation::Verify, {0, 3}), ALG_RESULT_VERIFY_FAIL);
    site.PowerDown();

    EXPECT_THAT(StreamMoves(site.firmware), ElementsAre(WHOLE_WINDOW_REPORTED));
}

TEST(Streaming, EndsWithAnErrorWhenTheFirmwaresStreamFails)
{
    ScriptedSite site(Engine::Stream);
    site.firmware.faults = {.stream_not_ready = true};
    EXPECT_THAT(site.RunJob().error, IsError(552, ""));
    // Assigning the whole struct also clears stream_not_ready, so the second job meets the refused
    // seek and not the first fault again.
    site.firmware.faults = {.seek_refused = true};
    EXPECT_THAT(site.RunJob().error, IsError(689, ""));
}

TEST(Streaming, RefusesBlocksThatDoNotEndWithAUnitOfTheStream)
{
    ScriptedSite site(Engine::Stream, {.blocks = 12, .pages_per_block = 12, .max_bad = 2});
    EXPECT_THAT(site.RunJob().error,
                IsError(32, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS"));
}

TEST(Streaming, RefusesPagesThatItWouldWriteWithOtherBytes)
{
    constexpr uint32_t PAGE_BYTES = 2112;
    // The edits point sockets at this buffer and keep no copy, so it has to outlive every job of
    // the loop.
    PageBytes own(PAGE_BYTES, 0xFF);
    const auto per_socket = [](Script::Page asked, uint8_t* data) {
        // Page comes by value, so an edit reaches the scheme only through what its members refer
        // to. With this mode, data holds one pointer for each socket, all of them the same here.
        asked.mode = BadBlockMgr::DATA_MODE_SET;
        std::fill_n(asked.data, MAX_SOCKET_NUM, data);
    };

    const struct {
        const char* name;
        std::function<void(Script::Page)> edit;
        ErrorMatcher error;
    } CASES[] = {
        {"a table for all sockets", [&](Script::Page asked) { asked.data[0] = own.data(); },
         IsError(553, "buf_p != data_pp[0]")},
        {"no page", [](Script::Page asked) { asked.data[0] = nullptr; },
         IsError(553, "buf_p != data_pp[0]")},
        {"an unknown mode",
         [](Script::Page asked) { asked.mode = static_cast<BadBlockMgr::DATA_MODE_E>(2); },
         IsError(553, "")},
        {"the window's page for each socket",
         [&](Script::Page asked) { per_socket(asked, asked.data[0]); },
         IsError(552, NOT_COMPATIBLE)},
        {"a page that leaves the window as it is",
         [&](Script::Page asked) { per_socket(asked, own.data()); }, IsError(552, NOT_COMPATIBLE)},
        {"the window's page with one byte of the image left in it",
         [&](Script::Page asked) {
             // Clears bytes 0 to 999 and 1001 to 2111. Byte 1000 alone keeps the image's value,
             // and that is enough for the page to be refused.
             std::fill_n(asked.data[0], 1000, 0x00);
             std::fill_n(asked.data[0] + 1001, PAGE_BYTES - 1001, 0x00);
             per_socket(asked, asked.data[0]);
         },
         IsError(552, NOT_COMPATIBLE)},
    };

    for (const auto& given : CASES) {
        SCOPED_TRACE(given.name);
        ScriptedSite site(Engine::Stream);
        site.script.edits.push_back([&](Script::Page asked) {
            if (asked.block == 1 && asked.page == 3)
                given.edit(asked);
        });

        EXPECT_THAT(site.RunJob().error, given.error);
        // The refusal must come before the page is programmed.
        EXPECT_FALSE(site.Part(0).Programmed(1, 3));

        // The same edit is fine without streaming. The setting takes effect in Initialize, so that
        // has to run before the job.
        site.firmware.settings["Disable Turbo-Weave"] = 1;
        site.Initialize();
        EXPECT_THAT(site.RunJob(), AllPass());
    }
}

TEST(Streaming, RefusesPagesWithoutTheirSpareArea)
{
    ScriptedSite site(Engine::Stream);
    // 2048 of the 2112 bytes leaves out the 64 of the spare area.
    site.script.words = 2048;
    EXPECT_THAT(site.RunJob().error, IsError(553, "TW des not support  partial page yet\n"));
}
