// Programming: no page's status is lost or charged to another socket, blocks without a place are
// never addressed, and an image cannot mark a good block bad.
#include "tests/module/stdnand/ScriptedSite.h"

#include <algorithm>
#include <map>
#include <set>

using namespace site;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

constexpr uint32_t NOWHERE = 0xFFFFFFFF;
constexpr uint8_t ZERO[] = {0x00};

std::string ProgramFailureAt(PageAddress at)
{
    return "fail program at block " + std::to_string(at.block) + " page " + std::to_string(at.page);
}

TestDevice TwoDies()
{
    TestDevice device = SHORT_BLOCKS;
    device.dies = 2;
    return device;
}

// The scheme's page hook raises for this page of the image.
void RaiseForPage(ScriptedSite& site, uint32_t block, uint32_t page)
{
    site.script.edits.push_back([&site, block, page](Script::Page asked) {
        if (asked.block == block && asked.page == page)
            site.firmware.ExceptionThrow(553, 7, "Scheme", "no data for the page\n");
    });
}

} // namespace

ON_EACH_ENGINE(Programming);

// The jobs of these tests have no verify, which would find the page too.
TEST_P(Programming, AFailedPageIsReportedAtTheAddressItsEngineGives)
{
    const struct {
        const char* name;
        PageAddress failing;
        std::optional<PageAddress> own_page; // which only sockets 0 and 2 take
        uint32_t socket;
        PageAddress by_cpu, by_sequencer;
    } CASES[] = {
        {"within a block", {1, 3}, {}, 1, {1, 4}, {1, 4}},
        {"last of a block", {1, 7}, {}, 1, {2, 0}, {1, 8}},
        {"last of a window", {3, 7}, {}, 1, {0, 0}, {3, 8}},
        {"before a page that leaves the socket out", {1, 3}, {{1, 4}}, 1, {1, 4}, {1, 4}},
        {"before such a page that ends the window", {3, 6}, {{3, 7}}, 1, {3, 7}, {3, 7}},
        {"the socket's own page", {1, 3}, {{1, 3}}, 2, {1, 4}, {1, 4}},
        {"its own page, last of a block", {1, 7}, {{1, 7}}, 2, {2, 0}, {1, 8}},
    };

    for (const auto& given : CASES) {
        SCOPED_TRACE(given.name);
        ScriptedSite site(GetParam());
        site.Part(given.socket).Faults().failing_program = {given.failing};
        if (given.own_page)
            site.GiveOwnPage(given.own_page->block, given.own_page->page, 0b0101);

        const PageAddress reported = ByEngine(given.by_cpu, given.by_sequencer, given.failing);
        EXPECT_THAT(site.ProgramOnly(), FailsOnly(given.socket, ProgramFailureAt(reported)));
        EXPECT_EQ(site.firmware.failures.size(), 1u);
        EXPECT_TRUE(site.Holds(0, 5, 5));
    }
}

TEST_P(Programming, TheLastPageBeforeADieSwitchHasItsStatusRead)
{
    // Image block 5 lies on die 0 in socket 0 and on die 1 in socket 1; block 6 on die 1 in both.
    const struct {
        uint32_t socket;
        PageAddress failing, by_cpu, by_sequencer;
    } CASES[] = {
        {0, {5, 7}, {5, 0}, {5, 8}},
        {1, {6, 7}, {6, 0}, {5, 8}},
        {1, {5, 7}, {5, 0}, {4, 8}},
        {0, {6, 7}, {0, 0}, {6, 8}},
    };

    for (const auto& given : CASES) {
        ScriptedSite site(GetParam(), TwoDies());
        site.image->Fill({6, 6});
        site.Select({{0, 6}});
        site.Insert(1, site.device.Part({.bad_blocks = {2}}));
        site.Part(given.socket).Faults().failing_program = {given.failing};

        // Several dies are never streamed.
        const PageAddress reported = ByEngine(given.by_cpu, given.by_sequencer, given.by_sequencer);
        EXPECT_THAT(site.ProgramOnly(), FailsOnly(given.socket, ProgramFailureAt(reported)));
        EXPECT_TRUE(site.Holds(3, 6, 6));
    }
}

TEST_P(Programming, EndsWhenNoSocketIsLeftUnlessTheStreamGoesByForTheFirstTime)
{
    ScriptedSite site(GetParam());
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        site.Part(socket).Faults().failing_program = {{1, socket}};

    site.PowerUp();
    EXPECT_EQ(site.RunWindow(Operation::Program, {0, 3}),
              ByEngine(ALG_RESULT_PROGRAM_FAIL, ALG_RESULT_PROGRAM_FAIL, ALG_RESULT_OK));
    site.PowerDown();
    EXPECT_EQ(site.Result().Passed(), 0);
    EXPECT_EQ(site.firmware.failures.size(), MAX_SOCKET_NUM);
}

// Of every operation of a sound job, over two windows.
TEST_P(Programming, WaitsForNoPartToItsLimit)
{
    ScriptedSite site(GetParam());
    EXPECT_THAT(site.RunJob(), AllPass());
    EXPECT_TRUE(NoPollGaveUp(site));
}

TEST_P(Programming, AWriteProtectedPartFails)
{
    ScriptedSite site(GetParam());
    site.Part(3).Faults().write_protected = true;

    EXPECT_THAT(site.RunJob({Operation::Program}),
                FailsOnly(3, ProgramFailureAt({0, ByEngine(0u, 1u, 0u)})));
}

TEST(ProgrammingByCpu, ADeviceCanAskForTheStatusRightAfterEachPage)
{
    TestDevice device = SHORT_BLOCKS;
    device.reserved2 = RSV2_STATUS_EACH_PAGE;
    device.reserved4 = RSV4_FORCE_STD_MODE;
    ScriptedSite site(Engine::Stream, device);
    site.Part(1).Faults().failing_program = {{3, 7}};

    EXPECT_THAT(site.ProgramOnly(), FailsOnly(1, ProgramFailureAt({3, 7})));
    EXPECT_EQ(site.firmware.failures.at(0).data, 0xC0) << "the status that was expected";
}

TEST(VerifyAfterProgramming, FindsWrongBitsInEveryKindOfPage)
{
    const struct {
        const char* name;
        std::function<void(ScriptedSite&)> arrange;
        const char* verdict;
        bool separate_verify;
    } CASES[] = {
        {"the sequencer's page", [](ScriptedSite&) {}, "fail program at block 1 page 4", false},
        {"a socket's own page", [](ScriptedSite& site) { site.GiveOwnPage(1, 3, 0b0110); },
         "fail verify at block 1 page 103", false},
        {"a socket's own page that fails to program",
         [](ScriptedSite& site) {
             site.GiveOwnPage(1, 3);
             site.Part(2).Faults().failing_program = {{1, 3}};
         },
         "fail program at block 1 page 4", false},
        {"a free page that is skipped",
         [](ScriptedSite& site) {
             site.image->Put(1, 3, 0, site.BlankPage());
             site.firmware.settings["Skip Free Pages"] = 1;
         },
         "fail verify at block 1 page 3", true},
    };

    for (const auto& given : CASES) {
        SCOPED_TRACE(given.name);
        ScriptedSite site(Engine::Sequencer);
        site.firmware.settings["Verify After Programming"] = 1;
        site.Part(2).Faults().flipped_bits = {{1, 3, 100, 3}};
        given.arrange(site);

        EXPECT_THAT(site.ProgramAndVerify(), FailsOnly(2, given.verdict));
        EXPECT_EQ(site.Console().find("Verify After Programming - Skip separate Verify\n") ==
                      std::string::npos,
                  given.separate_verify);
    }
}

ON_EACH_ENGINE(BlockWithoutAPlace);

TEST_P(BlockWithoutAPlace, FailsTheSocketThatHasDataForIt)
{
    for (const uint32_t place : {NOWHERE, SHORT_BLOCKS.blocks}) {
        for (const Operation operation : {Operation::Program, Operation::Verify}) {
            ScriptedSite site(GetParam());
            if (operation == Operation::Verify) {
                ASSERT_THAT(site.ProgramOnly(), AllPass());
            }
            site.script.move = [&](uint32_t block, uint32_t* phys) {
                phys[1] = block == 2 ? place : phys[1];
            };

            const char* verdict = operation == Operation::Program ? "fail program at block 2"
                                                                  : "fail verify at block 2";
            EXPECT_THAT(site.RunJob({operation}), FailsOnly(1, StartsWith(verdict)));
            EXPECT_THAT(site.Part(1).Records().rows_out_of_range, IsEmpty());
            EXPECT_THAT(site.Part(1).Records().double_programs, IsEmpty());
            EXPECT_TRUE(site.Holds(0, 2, 2));
        }
    }
}

// Even a single byte in the last page counts. The stream's bytes are looked at as they pass the
// page RAM, since the CPU has no other copy of them.
TEST_P(BlockWithoutAPlace, IsPassedOverOnlyWhenBlank)
{
    for (const uint8_t unplaced : {0b0010, 0b1111}) {
        for (const bool has_data : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "unplaced " << int{unplaced} << ", data " << has_data);
            ScriptedSite site(GetParam());
            const uint32_t last_page = site.device.pages_per_block - 1;
            for (uint32_t page = 0; page <= last_page; ++page)
                site.image->Put(2, page, 0, site.BlankPage());
            if (has_data)
                site.image->Put(2, last_page, 2047, PageBytes{0x7F});
            site.script.move = [&](uint32_t block, uint32_t* phys) {
                for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
                    if (block == 2 && (unplaced >> socket & 1) != 0)
                        phys[socket] = NOWHERE;
                }
            };

            EXPECT_EQ(site.RunJob().Passed(), has_data ? ALL_SOCKETS & ~unplaced : ALL_SOCKETS);
            EXPECT_FALSE(site.Part(1).Programmed(2, 0));
            EXPECT_THAT(site.Part(1).Records().rows_out_of_range, IsEmpty());
        }
    }
}

TEST_P(BlockWithoutAPlace, IsPassedOverWithoutDataAndHidesNoFailureOfTheBlockBefore)
{
    for (const uint8_t sockets : {0b0010, 0b1111}) {
        ScriptedSite site(GetParam());
        site.script.move = [&](uint32_t block, uint32_t* phys) {
            for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
                phys[socket] = block == 2 && (sockets >> socket & 1) != 0 ? NOWHERE : phys[socket];
        };
        for (uint32_t page = 0; page < site.device.pages_per_block; ++page)
            site.GiveOwnPage(2, page, ~sockets);

        ASSERT_THAT(site.RunJob(), AllPass());
        EXPECT_TRUE(site.IsErased(1, 2));
        EXPECT_TRUE(site.Holds(1, 3, 3));

        site.Select({{0, 2}});
        site.Part(1).Faults().failing_program = {{1, 7}};
        EXPECT_THAT(site.ProgramOnly(),
                    FailsOnly(1, ProgramFailureAt(ByEngine<PageAddress>({2, 0}, {1, 8}, {1, 7}))));
    }
}

TEST(MarkInTheImage, EndsTheJobBeforeThePageIsWrittenUnlessTheCheckIsOff)
{
    for (const Engine engine : {Engine::Cpu, Engine::Sequencer}) {
        ScriptedSite site(engine);
        site.image->Put(4, 1, site.device.main_bytes, ZERO);

        const char* details =
            "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n";
        EXPECT_THAT(site.ProgramOnly().error, IsError(553, details));
        EXPECT_THAT(site.firmware.event_log,
                    testing::IsSupersetOf(
                        {"Datafile has invalid bad block mark: blk=4, page=1\n", details}));
        EXPECT_FALSE(site.Part(0).Programmed(4, 1));

        site.firmware.settings["Check BB Marker In DataFile"] = 0;
        site.Initialize();
        EXPECT_FALSE(site.ProgramOnly().error);
        EXPECT_TRUE(site.Holds(0, 4, 4));
    }
}

TEST(MarkInTheImage, IsLookedForWhereTheDeviceOrTheSchemeHasIt)
{
    const std::vector<uint16_t> ENDLESS(40, BBMARK_CHK_HIBYTE); // longer than the spare area
    const struct {
        const char* name;
        uint32_t bus_width;
        std::vector<uint16_t> codes;
        std::vector<uint32_t> zeroed; // spare bytes of page 0
        const char* error;
    } CASES[] = {
        {"beside the mark", 8, {}, {1, 5}, nullptr},
        {"either byte of a word", 16, {}, {1}, "m_DataWidth = 16"},
        {"low byte only", 16, {3, 15}, {0}, nullptr},
        {"low byte", 16, {3, 15}, {1}, "blk=2, page=0 BBmark != NULL i =  1\n"},
        {"one alternative is left", 16, {1, 0, 5, 15}, {0, 5}, nullptr},
        {"no alternative is left", 16, {1, 0, 5, 15}, {0, 4}, "i =  3\n"},
        {"all required are there", 8, {4, 0, 4, 15}, {1}, nullptr},
        {"one required is missing", 8, {4, 0, 4, 0, 15}, {2}, "i =  3\n"},
        {"codes past the spare area",
         16,
         ENDLESS,
         {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30,
          32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62},
         "i =  32\n"},
    };

    for (const auto& given : CASES) {
        SCOPED_TRACE(given.name);
        TestDevice device = SHORT_BLOCKS;
        device.bus_width = given.bus_width;
        ScriptedSite site(Engine::Sequencer, device);
        site.script.mark_codes = given.codes;
        site.image->Put(2, 1, 0, site.BlankPage()); // what a list would find if it ran on
        for (const uint32_t byte : given.zeroed)
            site.image->Put(2, 0, device.main_bytes + byte, ZERO);

        if (given.error != nullptr)
            EXPECT_THAT(site.RunJob().error, IsError(553, HasSubstr(given.error)));
        else
            EXPECT_THAT(site.RunJob(), AllPass());
    }
}

TEST(MarkInTheImage, OfASocketsOwnPageNamesTheSocket)
{
    ScriptedSite site(Engine::Cpu);
    site.script.mark_codes = {BBMARK_CHK_LOBYTE_ALL, BBMARK_CHK_END};
    PageBytes marked(site.device.PageBytes(), 0x00);
    site.script.edits.push_back([&](Script::Page asked) {
        asked.mode = BadBlockMgr::DATA_MODE_SET;
        asked.data[0] = nullptr;
        asked.data[2] = marked.data();
    });

    EXPECT_THAT(
        site.ProgramOnly().error,
        IsError(
            553,
            "Datafile has invalid bad block mark: blk=0, page=0 skt=2 BBmark != NULL i =  1\n"));
}

// An error in the middle of a pass ends the job as before, but only once every part has finished
// the page that it was programming: the reset of the power-down would leave that page half done.
// The stream engine does not look for marks in the image.
TEST(AnErrorInAPass, EndsTheJobOnlyOnceThePageThatRunsIsDone)
{
    const char* const MARK_DETAILS =
        "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n";
    const struct {
        const char* name;
        std::vector<Engine> engines;
        std::function<void(ScriptedSite&)> cause;
        ErrorMatcher error;
        bool page_0_runs; // of block 2, when the error comes
    } CASES[] = {
        {"a mark in page 1 of block 2 of the image",
         {Engine::Cpu, Engine::Sequencer},
         [](ScriptedSite& site) { site.image->Put(2, 1, site.device.main_bytes, ZERO); },
         IsError(553, MARK_DETAILS),
         true},
        {"the scheme raises for page 1 of block 2",
         {Engine::Cpu, Engine::Sequencer, Engine::Stream},
         [](ScriptedSite& site) { RaiseForPage(site, 2, 1); },
         IsError(553, "no data for the page\n"),
         true},
        {"the stream cannot be read from page 1 of block 2 on",
         {Engine::Stream},
         [](ScriptedSite& site) {
             site.firmware.faults.stream_fails_at = site.image->OffsetOf(2, 1);
         },
         IsRaisedAt("NANDAPI", 2625),
         false},
    };

    for (const auto& given : CASES) {
        for (const Engine engine : given.engines) {
            SCOPED_TRACE(testing::Message()
                         << given.name << ", " << testing::PrintToString(engine));
            ScriptedSite site(engine);
            given.cause(site);

            EXPECT_THAT(site.ProgramOnly().error, given.error);
            EXPECT_TRUE(NothingCutOff(site));
            for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
                for (uint32_t block = 0; block <= 3; ++block) {
                    for (uint32_t page = 0; page < site.device.pages_per_block; ++page) {
                        const PageBytes held = site.PageOf(socket, block, page);
                        const bool whole = held == site.image->Page(block, page);
                        EXPECT_TRUE(whole || held == site.BlankPage())
                            << "socket index " << socket << " block " << block << " page " << page;
                        if (block == 2 && page == 0 && given.page_0_runs) {
                            EXPECT_TRUE(whole) << "socket index " << socket;
                        }
                    }
                }
            }
        }
    }
}

// Blocks 1 and 2 are the scheme's own, written whatever their marks say, and both factory-bad on
// socket index 1. The program erases each there itself, which loses its mark for good: only once
// nothing of the image, the settings or the scheme can refuse the job until the block holds its
// pages.
namespace {

constexpr uint32_t OWN_BAD_SOCKET = 1;
constexpr uint32_t SOUND_SOCKET = 3; // takes what socket index 1 takes of every page here
constexpr uint32_t OWN_BLOCKS[] = {1, 2};

void MakeBlocks1And2TheSchemesOwn(ScriptedSite& site, std::vector<uint32_t> also_bad = {})
{
    site.script.erases_by_blocks = true;
    site.script.move = [](uint32_t block, uint32_t* phys) {
        if (block == 1 || block == 2)
            std::fill_n(phys, MAX_SOCKET_NUM, block);
    };
    also_bad.insert(also_bad.end(), {1, 2});
    site.Insert(OWN_BAD_SOCKET, site.device.Part({.bad_blocks = also_bad}));
}

bool IsWritten(const ScriptedSite& site, uint32_t socket, uint32_t block)
{
    for (uint32_t page = 0; page < site.device.pages_per_block; ++page) {
        if (site.PageOf(socket, block, page) != site.BlankPage())
            return true;
    }
    return false;
}

// Where an own block lies on the bad socket, and on the sound one.
struct OwnHome {
    uint32_t block;
    uint32_t sound_block;
};

// Each own block keeps its mark, or was erased and then written as on a sound socket.
testing::AssertionResult
OwnBlocksKeepTheirMarksOrHoldTheirPages(const ScriptedSite& site,
                                        const std::vector<OwnHome>& homes = {{1, 1}, {2, 2}})
{
    const std::vector<uint32_t>& erased = site.Part(OWN_BAD_SOCKET).Records().bad_block_erases;
    const PageBytes mark(site.device.PageBytes(), 0x00);
    for (const auto [block, sound_block] : homes) {
        const bool lost_mark = std::ranges::find(erased, block) != erased.end();
        for (uint32_t page = 0; page < site.device.pages_per_block; ++page) {
            const PageBytes held = site.PageOf(OWN_BAD_SOCKET, block, page);
            if (!lost_mark && page < 2 && held != mark)
                return testing::AssertionFailure() << "block " << block << " lost its mark";
            if (lost_mark && held != site.PageOf(SOUND_SOCKET, sound_block, page))
                return testing::AssertionFailure()
                       << "block " << block << " was erased, and page " << page << " differs";
        }
        if (lost_mark && !IsWritten(site, SOUND_SOCKET, sound_block))
            return testing::AssertionFailure() << "block " << block << " was erased, not written";
    }
    return testing::AssertionSuccess();
}

// Within the program only: the set-up asks for the part's on-chip ECC too.
void RefuseInProgram(ScriptedSite& site, Script::Question question, uint32_t block)
{
    site.script.asked = [&site, question, block](Script::Question asked, uint32_t at, uint32_t) {
        if (asked == question && at == block && site.firmware.current_op == CURRENT_OP_PROGRAM)
            site.firmware.ExceptionThrow(553, 7, "Scheme", "no answer for the block\n");
    };
}

} // namespace

// Each of the steps that a pass runs before it writes a page refuses a block of the window in turn:
// block 0 before both own blocks, and each of them. The sequencer asks for the budgets when it
// verifies as it programs; the other engines do not ask for them in a program, which then writes
// every block. A pre-programmed block is written in the first call, before the pass.
TEST(OwnBadBlocks, KeepTheirMarksWhicheverStepRefusesAPage)
{
    using enum Engine;
    const std::vector<Engine> EVERY_ENGINE = {Cpu, Sequencer, Stream};
    const auto refuse = [](Script::Question question, const char* setting = nullptr) {
        return [=](ScriptedSite& site, uint32_t block) {
            if (setting != nullptr)
                site.firmware.settings[setting] = 1;
            RefuseInProgram(site, question, block);
        };
    };
    const struct {
        const char* name;
        std::vector<Engine> engines;
        std::function<void(ScriptedSite&, uint32_t block)> cause;
        ErrorMatcher error;
        std::vector<Engine> refusing = {Cpu, Sequencer, Stream}; // of those
    } CASES[] = {
        {"the scheme has no data for a page", EVERY_ENGINE, refuse(Script::PAGE_DATA),
         IsError(553, "no answer for the block\n")},
        {"the free-page scan asks for the data",
         {Cpu, Sequencer},
         refuse(Script::PAGE_DATA, "Skip Free Pages"),
         IsError(553, "no answer for the block\n")},
        {"the scheme has no length for a page", EVERY_ENGINE, refuse(Script::PAGE_WORDS),
         IsError(553, "no answer for the block\n")},
        {"the scheme cannot tell the part's on-chip ECC", EVERY_ENGINE, refuse(Script::CHIP_ECC),
         IsError(553, "no answer for the block\n")},
        {"the scheme has no page budget",
         EVERY_ENGINE,
         refuse(Script::PAGE_BUDGET, "Verify After Programming"),
         IsError(553, "no answer for the block\n"),
         {Sequencer}},
        {"the scheme has no block budget",
         EVERY_ENGINE,
         refuse(Script::BLOCK_BUDGET, "Verify After Programming"),
         IsError(553, "no answer for the block\n"),
         {Sequencer}},
        {"the image marks page 1 bad",
         {Cpu, Sequencer},
         [](ScriptedSite& site, uint32_t block) {
             site.image->Put(block, 1, site.device.main_bytes, ZERO);
         },
         IsError(553, HasSubstr("m_DataWidth = 8"))},
        {"the stream's probe finds a socket's page 5 made of the window's bytes",
         {Stream},
         [](ScriptedSite& site, uint32_t block) {
             site.script.edits.push_back([block](Script::Page asked) {
                 if (asked.block != block || asked.page != 5)
                     return;
                 asked.mode = BadBlockMgr::DATA_MODE_SET;
                 std::fill_n(asked.data + 1, MAX_SOCKET_NUM - 1, asked.data[0]);
             });
         },
         IsError(552, "TW not compatible with this BBM\n")},
        {"the scheme has no data for a page of a pre-programmed block", EVERY_ENGINE,
         [](ScriptedSite& site, uint32_t block) {
             site.script.pre_programmed = {block};
             RefuseInProgram(site, Script::PAGE_DATA, block);
         },
         IsError(553, "no answer for the block\n")},
    };

    for (const auto& given : CASES) {
        for (const uint32_t block : {0, 1, 2}) {
            for (const Engine engine : given.engines) {
                SCOPED_TRACE(testing::Message() << given.name << ", block " << block << ", "
                                                << testing::PrintToString(engine));
                ScriptedSite site(engine);
                MakeBlocks1And2TheSchemesOwn(site);
                given.cause(site, block);

                const JobResult result = site.ProgramOnly();
                if (std::ranges::find(given.refusing, engine) == given.refusing.end()) {
                    EXPECT_EQ(result.error, std::nullopt); // socket index 1's marks are gone
                    continue;
                }
                EXPECT_THAT(result.error, given.error);
                EXPECT_TRUE(OwnBlocksKeepTheirMarksOrHoldTheirPages(site));
                EXPECT_TRUE(NothingCutOff(site));
            }
        }
    }
}

// On a part with two dies a pre-programmed block is written on each die before either is verified:
// the verify asks the scheme for its budgets, which the program's steps before the erase do not.
// Block 1 lies on die 0 of the sound sockets, and on socket index 1 at device block 7, on die 1,
// which is factory-bad there.
TEST(OwnBadBlocks, PreProgrammedOnTheSecondDieKeepTheirMarksWhicheverQuestionIsRefused)
{
    constexpr uint32_t HOME = 7;
    const auto refuse = [](Script::Question question) {
        return [=](ScriptedSite& site) { RefuseInProgram(site, question, 1); };
    };
    const struct {
        const char* name;
        std::function<void(ScriptedSite&)> cause;
        ErrorMatcher error = IsError(553, "no answer for the block\n");
    } CASES[] = {
        {"page data", refuse(Script::PAGE_DATA)},
        {"page words", refuse(Script::PAGE_WORDS)},
        {"on-chip ECC", refuse(Script::CHIP_ECC)},
        {"page budget", refuse(Script::PAGE_BUDGET)},
        {"block budget", refuse(Script::BLOCK_BUDGET)},
        {"a block budget that CPU cycles cannot keep",
         [](ScriptedSite& site) { site.script.block_budget = 5; },
         IsError(552, "TotallyErrorBitsAllowedInBlock not supported on QLI")},
    };
    const auto own_block_on_die_1 = [](Engine engine) {
        auto site = std::make_unique<ScriptedSite>(engine, TwoDies());
        site->script.erases_by_blocks = true;
        site->script.pre_programmed = {1};
        site->script.move = [](uint32_t block, uint32_t* phys) {
            if (block == 1)
                phys[OWN_BAD_SOCKET] = HOME;
        };
        site->Insert(OWN_BAD_SOCKET, site->device.Part({.bad_blocks = {HOME}}));
        return site;
    };

    for (const Engine engine : {Engine::Cpu, Engine::Sequencer}) {
        SCOPED_TRACE(testing::PrintToString(engine));
        {
            const auto sound = own_block_on_die_1(engine);
            sound->firmware.settings["Check BB Marker In DataFile"] = 0;
            EXPECT_THAT(sound->ProgramAndVerify(), AllPass());
            EXPECT_TRUE(sound->Holds(OWN_BAD_SOCKET, HOME, 1));
        }

        for (const auto& [name, cause, error] : CASES) {
            SCOPED_TRACE(name);
            const auto site = own_block_on_die_1(engine);
            cause(*site);
            EXPECT_THAT(site->ProgramOnly().error, error);
            EXPECT_TRUE(OwnBlocksKeepTheirMarksOrHoldTheirPages(*site, {{HOME, 1}}));
            EXPECT_TRUE(NothingCutOff(*site));
        }
    }
}

// The first call's fill of bad blocks with zeros leaves the own blocks to the scheme: they hold the
// image as on a sound socket, with nothing written into them before their erase. It fills the
// socket's other bad block.
TEST(OwnBadBlocks, AreLeftToTheSchemeByTheFillWithZeros)
{
    constexpr uint32_t OTHER_BAD_BLOCK = 10;
    TestDevice device = SHORT_BLOCKS;
    device.max_bad = 3;
    for (const Engine engine : ALL_ENGINES) {
        SCOPED_TRACE(testing::PrintToString(engine));
        ScriptedSite site(engine, device);
        MakeBlocks1And2TheSchemesOwn(site, {OTHER_BAD_BLOCK});
        site.firmware.settings["Fill bad block with zero"] = 1;
        site.firmware.settings["Check BB Marker In DataFile"] = 0;

        EXPECT_THAT(site.ProgramAndVerify(), AllPass());
        // A marked block's programs are recorded as such, never as double programs: a page of an
        // own block that the fill zeroed and the scheme then wrote shows up twice among them.
        const NandRecords& records = site.Part(OWN_BAD_SOCKET).Records();
        std::set<uint32_t> filled;
        std::map<std::pair<uint32_t, uint32_t>, int> own_page_programs;
        for (const ProgramRecord& program : records.bad_block_programs) {
            if (program.harm == ProgramRecord::MARK_OR_ZEROS)
                filled.insert(program.page.block);
            if (std::ranges::count(OWN_BLOCKS, program.page.block) != 0)
                ++own_page_programs[{program.page.block, program.page.page}];
        }
        EXPECT_THAT(filled, testing::ElementsAre(OTHER_BAD_BLOCK));
        EXPECT_THAT(own_page_programs, testing::Not(IsEmpty()));
        for (const auto& [page, programs] : own_page_programs) {
            EXPECT_EQ(programs, 1) << "block " << page.first << " page " << page.second;
        }
        for (const uint32_t block : OWN_BLOCKS) {
            EXPECT_TRUE(site.Holds(OWN_BAD_SOCKET, block, block));
        }
        EXPECT_TRUE(NothingCutOff(site));
    }
}

// A stop within the pre-program, once it has erased and written own block 1 on socket index 1,
// leaves the first call's work to the next call. That call writes no zeros into block 1, which the
// pre-program has taken out of the pass: it holds its pages.
TEST(OwnBadBlocks, PreProgrammedAreLeftAloneByTheFillOfTheFirstCallMadeAgain)
{
    for (const Engine engine : ALL_ENGINES) {
        SCOPED_TRACE(testing::PrintToString(engine));
        ScriptedSite site(engine);
        MakeBlocks1And2TheSchemesOwn(site);
        site.script.pre_programmed = {1, 4};
        site.firmware.settings["Fill bad block with zero"] = 1;
        site.firmware.settings["Check BB Marker In DataFile"] = 0;

        site.PowerUp();
        ASSERT_EQ(site.Run(Operation::Erase), ALG_RESULT_OK);
        site.firmware.faults.stop_at_check = site.firmware.stop_checks + 2; // before block 4
        EXPECT_EQ(site.RunWindow(Operation::Program, {0, 3}), ALG_RESULT_ABORTED);
        site.firmware.faults.stop_at_check = 0;
        site.firmware.RequestStop(false);
        EXPECT_EQ(site.RunWindow(Operation::Program, {0, 3}), ALG_RESULT_OK);
        EXPECT_EQ(site.RunWindow(Operation::Program, {4, 7}), ALG_RESULT_OK);
        site.PowerDown();

        EXPECT_TRUE(site.Holds(OWN_BAD_SOCKET, 1, 1));
        EXPECT_TRUE(OwnBlocksKeepTheirMarksOrHoldTheirPages(site));
        EXPECT_TRUE(NothingCutOff(site));
    }
}

// A stop at the first page of the fill leaves every page of it without data, and the pre-program
// then ends the call. The next call, a first call again, finishes the fill: block 7, whose factory
// mark on socket index 1 is page 0 alone, holds zeros in pages 0 and 1, each written once.
TEST(FillOfBadBlocks, ThatAStopCutsShortIsFinishedByTheNextFirstCall)
{
    constexpr uint32_t BAD_SOCKET = 1;
    constexpr uint32_t BAD_BLOCK = 7;
    for (const Engine engine : ALL_ENGINES) {
        SCOPED_TRACE(testing::PrintToString(engine));
        ScriptedSite site(engine);
        site.Insert(BAD_SOCKET, site.device.Part({.bad_blocks = {BAD_BLOCK}}));
        site.Part(BAD_SOCKET).LoadPage(BAD_BLOCK, 1, {});
        site.script.pre_programmed = {4};
        site.firmware.settings["Fill bad block with zero"] = 1;

        site.PowerUp();
        site.firmware.faults.stop_at_check = site.firmware.stop_checks + 1;
        EXPECT_EQ(site.RunWindow(Operation::Program, {0, 3}), ALG_RESULT_ABORTED);
        EXPECT_EQ(site.PageOf(BAD_SOCKET, BAD_BLOCK, 1), site.BlankPage());
        site.firmware.faults.stop_at_check = 0;
        site.firmware.RequestStop(false);
        EXPECT_EQ(site.RunWindow(Operation::Program, {0, 3}), ALG_RESULT_OK);

        const PageBytes zeros(site.device.PageBytes(), 0x00);
        std::map<uint32_t, int> programs; // by page
        for (const ProgramRecord& program : site.Part(BAD_SOCKET).Records().bad_block_programs) {
            if (program.page.block == BAD_BLOCK)
                ++programs[program.page.page];
        }
        EXPECT_THAT(programs, testing::ElementsAre(std::pair(0u, 1), std::pair(1u, 1)));
        EXPECT_EQ(site.PageOf(BAD_SOCKET, BAD_BLOCK, 0), zeros);
        EXPECT_EQ(site.PageOf(BAD_SOCKET, BAD_BLOCK, 1), zeros);
        EXPECT_TRUE(site.Holds(BAD_SOCKET, 4, 4));
        site.PowerDown();
        EXPECT_TRUE(NothingCutOff(site));
    }
}

// Whichever buffer of the firmware is refused, before the erase or in the pass after it, the blocks
// keep their marks. On the stream, the probe of a socket's own page takes one.
TEST(OwnBadBlocks, KeepTheirMarksWhicheverBufferIsRefused)
{
    const auto job = [](ScriptedSite& site) {
        MakeBlocks1And2TheSchemesOwn(site);
        site.GiveOwnPage(1, 0, 0b0101);
        site.GiveOwnPage(2, 0, 0b0101);
        return site.ProgramOnly();
    };
    for (const Engine engine : ALL_ENGINES) {
        SCOPED_TRACE(testing::PrintToString(engine));
        uint32_t requests = 0;
        {
            ScriptedSite counted(engine); // its socket index 1 fails: the marks are gone
            ASSERT_EQ(job(counted).error, std::nullopt);
            requests = counted.firmware.buffer_requests;
        }

        uint32_t probes_refused = 0;
        for (uint32_t refused = 1; refused <= requests; ++refused) {
            ScriptedSite site(engine);
            site.firmware.faults.refused_buffer = refused;
            const JobResult result = job(site);
            if (IsError(ALG_ERROR_ASSERT, HasSubstr("impi.beg_data_p")).Matches(result.error))
                ++probes_refused;
            if (result.error) {
                EXPECT_TRUE(OwnBlocksKeepTheirMarksOrHoldTheirPages(site))
                    << "buffer " << refused << " refused";
            }
        }
        if (engine == Engine::Stream) {
            EXPECT_EQ(probes_refused, 2u) << "a refusal for each block's probe";
        }
    }
}

// The program checked the streamed pages of the blocks that it erased; the verify after it probes
// them as it probes any other. Here the scheme makes up a page of its own only then, from the
// window's bytes.
TEST(OwnBadBlocks, AreProbedByTheStreamsVerify)
{
    ScriptedSite site(Engine::Stream);
    MakeBlocks1And2TheSchemesOwn(site);
    site.script.edits.push_back([&site](Script::Page asked) {
        if (asked.block != 2 || asked.page != 0 ||
            site.firmware.current_op != CURRENT_OP_PROGRAM_VERIFY)
            return;
        asked.mode = BadBlockMgr::DATA_MODE_SET;
        std::fill_n(asked.data + 1, MAX_SOCKET_NUM - 1, asked.data[0]);
    });
    EXPECT_THAT(site.ProgramAndVerify().error, IsError(552, "TW not compatible with this BBM\n"));
}

// Whichever buffer the firmware refuses, the pass that it ends leaves no part in the middle of an
// operation. A socket's own page in a stream takes a buffer while the page before it programs.
TEST_P(Programming, NoRefusedBufferCutsAnOperationOff)
{
    const auto job = [](ScriptedSite& site) {
        site.GiveOwnPage(2, 1, 0b0101);
        return site.ProgramOnly();
    };
    uint32_t requests = 0;
    {
        ScriptedSite counted(GetParam()); // one site at a time: the module is loaded only once
        ASSERT_THAT(job(counted), AllPass());
        EXPECT_TRUE(NoPollGaveUp(counted));
        requests = counted.firmware.buffer_requests;
    }
    ASSERT_GT(requests, 0u);

    for (uint32_t refused = 1; refused <= requests; ++refused) {
        SCOPED_TRACE("buffer " + std::to_string(refused) + " refused");
        ScriptedSite site(GetParam());
        site.firmware.faults.refused_buffer = refused;
        job(site);
        EXPECT_TRUE(NothingCutOff(site));
    }
}
