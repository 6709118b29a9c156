// The course of a job, seen from an algorithm that only takes notes and does as the test says.
#include "module/frame/lm_alg.h"
#include "site/firmware/ImageStream.h"
#include "tests/support/Errors.h"
#include "tests/support/TestSite.h"

using namespace site;
using namespace testing;

namespace {

const TestDevice DEVICE = {.blocks = 40, .pages_per_block = 2, .bus_width = 16};

struct Script {
    DeviceTables tables{DEVICE};
    std::vector<std::string> calls;
    std::map<std::string, std::function<int()>> answers; // by call; otherwise 0
    std::function<void(ImagePageInfo&)> on_window = [](ImagePageInfo&) {};
};

Script* script = nullptr;

class ScriptedAlgorithm final : public FlashAlg64 {
public:
    ScriptedAlgorithm()
        : FlashAlg64(&script->tables.parms, nullptr, script->tables.sectors.data(), nullptr,
                     nullptr, AlgorithmTypes::ALGO_TYPE_PAGING_HEAP)
    {}

    void Initialize() override { Note("initialize"); }
    void PowerUp() override { Note("up"); }
    void PowerDown() override { Note("down"); }
    bool IDCheck() override { return Note("idcheck") == 0; }
    int Erase() override { return Note("erase"); }
    int BlankCheck() override { return Note("blankcheck"); }
    int Program(ImagePageInfo& window) override { return Note("program", window); }
    int Verify(ImagePageInfo& window) override { return Note("verify", window); }
    int Read(ImagePageInfo& window) override { return Note("read", window); }

private:
    static int Note(const std::string& call)
    {
        script->calls.push_back(call);
        return script->answers.contains(call) ? script->answers[call]() : 0;
    }

    int Note(const std::string& name, ImagePageInfo& window)
    {
        script->on_window(window);
        return Note(name + ' ' + std::to_string(window.beg_block) + '+' +
                    std::to_string(window.num_blocks) + " op " +
                    std::to_string(*m_FlashAPI_p->CurrentOpGet()));
    }
};

class SiteJob : public Test, public Script {
protected:
    SiteJob()
    {
        script = this;
        site.Insert(0, DEVICE.Part());
        site.Insert(2, DEVICE.Part());
        firmware.image = image;
    }

    std::function<int()> Raising(uint32_t code)
    {
        return [this, code]() -> int { firmware.ExceptionThrow(code, 7, "file", "text\n"); };
    }

    Site site{{.entry = [] { LmAlgInit([]() -> KQAlgorithm* { return new ScriptedAlgorithm; }); }}};
    Firmware& firmware = site.firmware;
    std::shared_ptr<TestImage> image = std::make_shared<TestImage>(DEVICE);
};

TEST_F(SiteJob, WindowsCoverAllBlocksWithTheImageAndItsPadding)
{
    image->Fill({15, 16});
    on_window = [&](ImagePageInfo& window) {
        PageBytes expected(window.num_blocks * DEVICE.BlockBytes());
        image->Read(image->OffsetOf(window.beg_block), expected);
        EXPECT_EQ(window.beg_offset, window.beg_block * 2 * 2112);
        EXPECT_TRUE(PageBytes(window.beg_data_p, window.end_data_p + 1) == expected);
        *window.beg_data_p = 0; // as schemes do; the next window must not show it
    };

    EXPECT_EQ(site.RunJob().Passed(), 0b0101);
    EXPECT_THAT(calls, ElementsAre("initialize", "up", "idcheck", "erase", "blankcheck",
                                   "program 0+16 op 3", "program 16+16 op 3", "program 32+8 op 3",
                                   "verify 0+16 op 10", "verify 16+16 op 10", "verify 32+8 op 10",
                                   "down"));
}

TEST_F(SiteJob, AWindowWithNothingSelectedIsLeftOutButTheFirstAndReadFollowsTheJob)
{
    firmware.Select(Selection({{18, 18}, {20, 37}}));
    answers["initialize"] = [&] {
        for (uint32_t block = 16; block < 32; ++block)
            firmware.SectorEnableSet(SECTOR_PROGRAM, block, 0);
        return 0;
    };
    on_window = [](ImagePageInfo& window) { *window.end_data_p = 0x42; };

    site.RunJob({Operation::Verify, Operation::Read});

    EXPECT_THAT(calls, ElementsAre("initialize", "up", "verify 0+16 op 13", "verify 32+8 op 13",
                                   "read 18+1 op 0", "read 20+16 op 0", "read 36+2 op 0", "down"));
    EXPECT_EQ(site.ReadSource(), 2u);
    EXPECT_EQ(site.ReadBack().Size(), image->OffsetOf(38));
    EXPECT_THAT(site.ReadBack().Bytes(image->OffsetOf(19) - 2, 3), ElementsAre(0xFF, 0x42, 0xFF));
}

TEST_F(SiteJob, AReadIsIncompleteWhenItsSocketFails)
{
    answers["read 16+16 op 0"] = [&] {
        return !firmware.SocketFailSet(AlgorithmTypes::READ, 0b0100, 0, 0);
    };

    EXPECT_EQ(site.RunJob({Operation::Read}).Passed(), 0b0001);
    EXPECT_EQ(site.ReadSource(), std::nullopt);
}

TEST_F(SiteJob, NoResultButZeroLeavesASocketPassed)
{
    const struct {
        const char* call;
        int result;
        const char* verdict;
    } CASES[] = {
        {"idcheck", 1, "fail idcheck"},
        {"erase", ALG_RESULT_NOT_SUPPORTED, "fail erase"},
        {"blankcheck", ALG_RESULT_ABORTED, "incomplete"},
        {"program 16+16 op 3", ALG_RESULT_PROGRAM_FAIL, "fail program"},
        {"verify 32+8 op 10", ALG_RESULT_DEVICE_TIMEOUT, "fail verify"},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.call);
        answers = {{test.call, [&] { return test.result; }}};

        const JobResult result = site.RunJob();

        EXPECT_EQ(ToString(result.verdicts[0]), test.verdict);
        EXPECT_EQ(ToString(result.verdicts[2]), test.verdict);
        EXPECT_THAT(std::vector(calls.end() - 2, calls.end()), ElementsAre(test.call, "down"));
    }
}

TEST_F(SiteJob, AfterAnErrorTheSocketsArePoweredDownAndTheFirstErrorIsTold)
{
    answers = {{"up", Raising(553)}, {"down", Raising(32)}};

    const JobResult result = site.RunJob();

    EXPECT_THAT(calls, ElementsAre("initialize", "up", "down"));
    EXPECT_EQ(ToString(result.error.value()), "error 553 at file:7: text");
    EXPECT_EQ(result.verdicts[0].state, Verdict::Incomplete);
    EXPECT_FALSE(result.stopped);
}

TEST_F(SiteJob, AnAlgorithmThatDidNotInitializeIsNeverPowered)
{
    answers["initialize"] = Raising(545);

    EXPECT_THAT(site.RunJob().error, IsError(545));
    EXPECT_THAT(calls, ElementsAre("initialize"));
}

TEST_F(SiteJob, AnErrorThatTheModuleCatchesIsNoFailure)
{
    answers["initialize"] = [&] { return ErrorOf(Raising(553)) ? 0 : 1; };

    EXPECT_EQ(site.RunJob().Passed(), 0b0101);
}

TEST_F(SiteJob, TroubleOfTheFirmwaresOwnStillPowersDown)
{
    answers["erase"] = []() -> int { throw std::runtime_error("the image is gone"); };

    EXPECT_THROW(site.RunJob(), std::runtime_error);
    EXPECT_EQ(calls.back(), "down");
    EXPECT_EQ(site.Result().Passed(), 0);
}

// Asked to stop, the module leaves out its last check of the bad-block marks.
TEST_F(SiteJob, AStopThatOnlyThePowerDownSeesStillLeavesTheJobIncomplete)
{
    firmware.faults.stop_at_check = 1;
    answers["down"] = [&] { return firmware.SysEvtChk(); };

    const JobResult result = site.RunJob();

    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.Passed(), 0);
    EXPECT_EQ(site.RunJob().Passed(), 0b0101);
}

TEST_F(SiteJob, EachPowerCycleStartsAfreshWithThePartsThatAreThere)
{
    answers["initialize"] = [&] {
        return firmware.SocketFailSet(AlgorithmTypes::READ, 0b0001, 0, 0);
    };
    EXPECT_EQ(site.RunJob().Passed(), 0b0100);

    site.Exchange(3, site.TakeOut(2));
    EXPECT_EQ(site.RunJob().Passed(), 0b1001);
    EXPECT_THAT(calls, Contains("initialize").Times(1));
}

TEST_F(SiteJob, ImageBufGetServesThePaddedImage)
{
    image->Put(0, 0, 1, PageBytes{1, 2});
    site.Initialize();
    uint8_t bytes[4] = {};

    EXPECT_STREQ(firmware.ParamStrGet(18), "3");
    EXPECT_EQ(firmware.ImageBufGet(0, bytes, 4), 4u);
    EXPECT_THAT(bytes, ElementsAre(0xFF, 1, 2, 0xFF));
    EXPECT_EQ(firmware.ImageBufGet(40 * DEVICE.BlockBytes() - 3, bytes, 4), 3u);
    EXPECT_EQ(firmware.ImageBufGet(0xFFFFFFFF, bytes, 4), 0u);
    firmware.faults.image_read_limit = 2;
    EXPECT_EQ(firmware.ImageBufGet(0, bytes, 4), 2u);
}

TEST_F(SiteJob, TheStreamHoldsOnlyTheSelectedBlocks)
{
    image->Fill({0, 39});
    site.Initialize();
    const Selection selection({{1, 1}, {4, 4}, {39, 39}});
    ImageStream stream(image, firmware.Sectors(), selection, image->OffsetOf(2));

    PageBytes page(DEVICE.PageBytes());
    uint64_t position = image->OffsetOf(2);
    for (const PageBytes& expected : {image->Page(4, 0), image->Page(4, 1), image->Page(39, 0),
                                      image->Page(39, 1), PageBytes(page.size(), 0xFF)}) {
        stream(position, page);
        position += page.size();
        EXPECT_TRUE(page == expected) << "before position " << position;
    }
}

} // namespace
