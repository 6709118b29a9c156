// Blocks that are programmed before the image, and free pages that are not programmed at all.
#include "site/fpga/RegisterMap.h"
#include "site/runner/Misuse.h"
#include "tests/module/stdnand/ScriptedSite.h"

using namespace site;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The tests script a ScriptedSite with its image, scheme, settings and part faults, run single
// windows or whole jobs on it, and then compare what the parts hold and have recorded. Everything
// is arranged before the run that it is meant for, and a window needs PowerUp first, while RunJob
// and ProgramOnly are called without it. ProgrammedPages lists the pages written in a device
// block, as seen by socket index 0 alone. SocketChanges is put on the bus for one window, where
// the order and number of changes matter rather than the final content.
std::vector<uint32_t> ProgrammedPages(const TestSite& site, uint32_t block)
{
    std::vector<uint32_t> pages;
    for (uint32_t page = 0; page < site.device.pages_per_block; ++page) {
        if (site.Part(0).Programmed(block, page))
            pages.push_back(page);
    }
    return pages;
}

} // namespace

ON_EACH_ENGINE(PreProgramming);

TEST_P(PreProgramming, WritesTheListedBlocksFirstAndOnlyOnceInEachPowerCycle)
{
    TestDevice grouped = SHORT_BLOCKS;
    grouped.bus_width = 16;
    grouped.sector_groups = true;

    for (const TestDevice& device : {SHORT_BLOCKS, grouped}) {
        ScriptedSite site(GetParam(), device);
        site.Insert(1, device.Part({.bad_blocks = {1}}));
        site.script.pre_programmed = {4, 1};

        site.PowerUp();
        EXPECT_EQ(site.RunWindow(Operation::Program, {0, 0}), ALG_RESULT_OK);
        // Bad block 1 shifts the later blocks of socket index 1 by one, so image block 4 lands in
        // device block 5. Image block 2 belongs in device block 3, which is still erased because
        // it is neither in the window nor on the list.
        EXPECT_TRUE(site.Holds(1, 5, 4));
        EXPECT_TRUE(site.IsErased(1, 3));
        site.PowerDown();

        site.image->Fill(ScriptedSite::DATA_BLOCKS, /*seed*/ 1);
        ASSERT_THAT(site.RunJob(), AllPass());
        for (uint32_t block = 0; block <= ScriptedSite::DATA_BLOCKS.last; ++block)
            EXPECT_TRUE(site.Holds(0, block, block));
        // Blocks 1 and 4 are both on the list and in the image, so the pass has to leave out what
        // the pre-program has already written.
        EXPECT_THAT(site.Part(0).Records().double_programs, IsEmpty());
    }
}

TEST_P(PreProgramming, AFailedPageFailsItsSocketWithTheRightOperation)
{
    ScriptedSite site(GetParam());
    site.script.pre_programmed = {4};
    // A program failure is reported at the page after the one that failed: page 2 comes out as
    // page 3. After page 7, the last of the block, no page follows, and the report reads block 0
    // page 0.
    site.Part(0).Faults().failing_program = {{4, 2}};
    site.Part(1).Faults().failing_program = {{4, 7}};
    // The flipped bit gives no program failure. The verdict is a verify failure although the job
    // only programs, since a pre-programmed block is verified within the program operation, and it
    // names the very page.
    site.FlipBits(2, {4, 5}, 1);

    const JobResult result = site.ProgramOnly();
    EXPECT_EQ(ToString(result.verdicts[0]), "fail program at block 4 page 3");
    EXPECT_EQ(ToString(result.verdicts[1]), "fail program at block 0 page 0");
    EXPECT_EQ(ToString(result.verdicts[2]), "fail verify at block 4 page 5");
    EXPECT_EQ(result.Passed(), 0b1000);
}

TEST(PreProgrammedBlock, IsStillToDoAfterAStop)
{
    ScriptedSite site(Engine::Sequencer);
    site.script.pre_programmed = {4, 5};

    site.PowerUp();
    // The stop comes at the second check from here, when block 4 has had its turn and block 5 has
    // not.
    site.firmware.faults.stop_at_check = site.firmware.stop_checks + 2;
    EXPECT_EQ(site.RunWindow(Operation::Program, {0, 3}), ALG_RESULT_ABORTED);
    EXPECT_TRUE(site.IsErased(0, 5));

    site.firmware.faults.stop_at_check = 0;
    site.firmware.RequestStop(false);
    // The same window again. It covers neither block 4 nor 5, so what they hold can only come from
    // the pre-program, which must go on with block 5 without writing block 4 twice.
    EXPECT_EQ(site.RunWindow(Operation::Program, {0, 3}), ALG_RESULT_OK);
    site.PowerDown();
    EXPECT_TRUE(site.Holds(0, 4, 4));
    EXPECT_TRUE(site.Holds(0, 5, 5));
    EXPECT_THAT(site.Part(0).Records().double_programs, IsEmpty());
}

// Stands between the processor and the FPGA, and notes each change of the sockets that the FPGA
// has enabled and of the chip enables that the legacy pins give them, as the module's accesses
// find them.
struct SocketChanges : platform::host::Bus {
    explicit SocketChanges(site::Fpga& behind) : fpga(behind) {}

    // This runs before the write is passed on, so the enabled sockets are those that earlier
    // accesses left, and a change shows up at the next register write. The chip enables are taken
    // from the value about to be written. Only a value that differs from the last one noted is
    // added, so the count of a value is the number of separate periods in which it was found.
    void Note(uint32_t address, uint32_t value)
    {
        if (enabled.empty() || enabled.back() != fpga.EnabledSockets())
            enabled.push_back(fpga.EnabledSockets());
        constexpr uint32_t CHIP_ENABLES = 0xF;
        if (address == site::reg::CONTROL &&
            (chip_enables.empty() || chip_enables.back() != (value & CHIP_ENABLES)))
            chip_enables.push_back(value & CHIP_ENABLES);
    }
    void Write16(uint32_t address, uint16_t value) override
    {
        Note(address, value);
        fpga.Write16(address, value);
    }
    void Write32(uint32_t address, uint32_t value) override
    {
        Note(address, value);
        fpga.Write32(address, value);
    }
    uint16_t Read16(uint32_t address) override { return fpga.Read16(address); }
    uint32_t Read32(uint32_t address) override { return fpga.Read32(address); }
    void WriteWords(uint32_t address, const uint8_t* bytes, size_t words) override
    {
        fpga.WriteWords(address, bytes, words);
    }
    void ReadWords(uint32_t address, uint8_t* bytes, size_t words) override
    {
        fpga.ReadWords(address, bytes, words);
    }
    uint32_t ReadImmr() override { return fpga.ReadImmr(); }

    site::Fpga& fpga;
    std::vector<uint32_t> enabled;
    std::vector<uint32_t> chip_enables;
};

// On a part with one die, socket index 2 has no place for pre-programmed block 8, which is blank:
// it is suspended once for the block's program, the status of its last page and its verify, and
// resumed once, on the firmware's side, in the FPGA and on its legacy chip enable.
TEST(PreProgrammedBlock, WithoutAPlaceOnASocketOfAOneDiePartKeepsItSuspendedThroughout)
{
    constexpr uint32_t NO_PLACE = 2;
    ScriptedSite site(Engine::Cpu);
    site.script.pre_programmed = {8};
    site.script.move = [](uint32_t block, uint32_t* phys) {
        if (block == 8)
            phys[NO_PLACE] = 0xFFFFFFFF;
    };
    site.PowerUp();
    // Tracing starts after the power-up, which keeps the calls of the set-up out of the list.
    site.firmware.tracing = true;
    SocketChanges changes(site.fpga);
    {
        // The inner scope keeps the recorder on the bus for this window alone.
        const platform::host::BusAttachment attached(changes);
        EXPECT_EQ(site.RunWindow(Operation::Program, {0, 0}), ALG_RESULT_OK);
    }

    std::vector<std::string> socket_calls;
    for (const std::string& call : site.firmware.calls) {
        if (call.starts_with("SocketStateSet"))
            socket_calls.push_back(call);
    }
    EXPECT_THAT(socket_calls, ElementsAre("SocketStateSet(4, 2)", "SocketStateSet(1, 2)"));
    // The two masks have opposite senses: a set bit enables a socket in the FPGA, but a set bit on
    // the pins takes its chip enable away. Thus 0b1011 and 0b0100 both leave out socket index 2
    // alone.
    EXPECT_EQ(std::ranges::count(changes.enabled, 0b1011), 1);
    EXPECT_EQ(std::ranges::count(changes.chip_enables, 0b0100), 1);
    EXPECT_TRUE(site.Holds(0, 8, 8));
    EXPECT_THAT(site.firmware.failures, IsEmpty());
}

TEST(PreProgrammedBlock, BeyondTheImageHoldsWhatTheSchemeGivesAndADeselectedOneNothing)
{
    ScriptedSite site(Engine::Sequencer);
    site.Select({{0, 3}});
    site.script.pre_programmed = {5, 9};
    site.GiveOwnPage(9, 0);

    ASSERT_THAT(site.RunJob(), AllPass());
    // Block 5 lies within the image but outside the selected blocks 0 to 3, and so it is not
    // written despite being listed.
    EXPECT_THAT(ProgrammedPages(site, 5), IsEmpty());
    EXPECT_EQ(site.PageOf(2, 9, 0), site.OwnPage(2));
    EXPECT_EQ(site.PageOf(2, 9, 1), site.BlankPage());
    // The size is that of 6 blocks of 8 pages of 2112 bytes, 101376 in all, so the image ends with
    // block 5 and has nothing for block 9.
    EXPECT_THAT(site.EventLog(), HasSubstr("PreProgVeriBlocks() LogicBlock 9, ImageSize 0x18C00"));
}

// It is pre-programmed with 0xFF and the scheme's own page, and then again by the pass.
TEST(PreProgrammedBlock, BeyondTheImageIsProgrammedTwiceAsItMayBe)
{
    ScriptedSite site(Engine::Sequencer);
    site.Select({{0, 3}, {9, 9}});
    site.script.pre_programmed = {9};
    site.GiveOwnPage(9, 0);

    ASSERT_THAT(site.RunJob(), AllPass());
    const std::vector<ProgramRecord>& twice = site.Part(2).Records().double_programs;
    // Every page is recorded twice, the blank ones too: page 0 gets the scheme's bytes again, and
    // page 1 gets its data onto a blank page.
    ASSERT_EQ(twice.size(), site.device.pages_per_block);
    EXPECT_EQ(twice[0], (ProgramRecord{{9, 0}, ProgramRecord::SAME_BYTES}));
    EXPECT_EQ(twice[1], (ProgramRecord{{9, 1}, ProgramRecord::ONTO_BLANK}));
    EXPECT_FALSE(AnyForbidden(MisusesOf(site, ALL_SOCKETS)));
}

TEST(PreProgrammedBlock, IsNotChargedWithAFailureToFillABadBlock)
{
    ScriptedSite site(Engine::Sequencer);
    site.script.pre_programmed = {4};
    site.firmware.settings["Fill bad block with zero"] = 1;
    // Both pages that the fill writes into bad block 8 fail. The fill comes before the
    // pre-program, so a status left over from it must not count against block 4.
    site.Insert(1, site.device.Part({.bad_blocks = {8}, .failing_program = {{8, 0}, {8, 1}}}));

    EXPECT_THAT(site.RunJob(), AllPass());
    // Two recorded programs show that the fill did run, without which the passing verdicts would
    // prove nothing.
    EXPECT_THAT(site.Part(1).Records().bad_block_programs, testing::SizeIs(2));
}

TEST(PreProgrammedBlock, ThatCannotBeFetchedEndsTheJob)
{
    ScriptedSite site(Engine::Sequencer);
    site.script.pre_programmed = {4};
    // One byte less than a block, so a fetch of the whole block is refused.
    site.firmware.faults.image_read_limit = site.device.BlockBytes() - 1;

    EXPECT_THAT(site.RunJob().error, IsError(552, "ImageBufGet Failed"));
}

ON_EACH_ENGINE(FreePages);

TEST_P(FreePages, AreSkippedAllOrOnlyAtABlocksEndAndAreFoundAfreshForTheNextImage)
{
    // With the pages arranged below, 2, 6 and 7 are free. The first setting skips all three; the
    // second skips just 6 and 7, which end the block, and programs page 2 because data follows it.
    const std::pair<const char*, std::vector<uint32_t>> CASES[] = {
        {"Skip Free Pages", {0, 1, 3, 4, 5}},
        {"Skip Last Free Space", {0, 1, 2, 3, 4, 5}},
    };

    for (const auto& [setting, programmed] : CASES) {
        SCOPED_TRACE(setting);
        ScriptedSite site(GetParam());
        site.firmware.settings[setting] = 1;
        site.script.pre_programmed = {4}; // a later block that is looked at first
        for (const uint32_t page : {2, 4, 5, 6, 7})
            site.image->Put(1, page, 0, site.BlankPage());
        // A single zero bit in the last of the 2112 bytes is enough to make page 4 count as data.
        site.image->Put(1, 4, 2111, std::array<uint8_t, 1>{0xFE});
        // Page 5 is blank in the image, but the scheme has data for it, so it must not be taken
        // for free.
        site.GiveOwnPage(1, 5);

        ASSERT_THAT(site.RunJob(), AllPass());
        EXPECT_EQ(ProgrammedPages(site, 1), programmed);

        // Block 1 now has data in every page. Findings kept from the first job would leave out
        // pages 2, 6 and 7 here.
        site.image->Fill({1, 1}, /*seed*/ 1);
        ASSERT_THAT(site.RunJob(), AllPass());
        EXPECT_THAT(ProgrammedPages(site, 1), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));
    }
}
