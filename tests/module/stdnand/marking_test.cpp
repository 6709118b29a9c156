// What the first program pass writes into bad blocks.
#include "tests/module/stdnand/OwnScheme.h"

using namespace testing;
using site::Engine;
using site::Operation;

namespace {

// Byte offset at which the spare area of a large page begins, and with it the place of a bad block
// mark.
constexpr uint32_t SPARE = 2048;

uint64_t Programs(TestSite& site, uint32_t socket)
{
    return site.Part(socket).Records().page_programs;
}

// Declares blocks 9 and 10 bad on socket 1, with a mark in their first two pages.
template <NEW_BAD_BLOCKS_E MODE>
struct Declares : BBMgr_Skip {
    using BBMgr_Skip::BBMgr_Skip;
    // Only the entries of socket 1 and one byte of the mark are written. The rest keeps what the
    // caller put there, which the test below expects to be 0xFF in the mark.
    int GetBlocksToMarkBad(int* counts, uint32_t** lists, uint8_t* mark, int* pages) override
    {
        counts[1] = 2;
        // The caller gets a pointer into this object, so the list must live as long as the scheme;
        // a local array would be gone once the method returns.
        lists[1] = blocks;
        mark[SPARE] = 0x42;
        *pages = 2;
        return MODE;
    }
    uint32_t blocks[2] = {9, 10};
};

TEST(NewBadBlocks, AreSkippedAndMarkedOnTheirSocketUnlessTheFactoryHasDoneIt)
{
    for (const TestDevice& device : {TINY, TINY_TWO_DIES}) {
        TestSite site(device, Engine::Cpu);
        UseOwnScheme<Declares<NEW_BAD_BLOCKS_MARK>>(site);
        // Block 10 is bad from the factory and also declared bad by the scheme, so it must be
        // skipped but not marked a second time.
        site.Part(1).MarkBad(10);
        site.image->Fill({9, 9});
        site.Select({{9, 9}});
        EXPECT_EQ(site.RunJob({Operation::Program}).Passed(), ALL_SOCKETS);

        PageBytes mark(device.PageBytes(), 0xFF);
        mark[SPARE] = 0x42;
        EXPECT_EQ(site.PageOf(1, 9, 0), mark);
        EXPECT_EQ(site.PageOf(1, 9, 1), mark);
        // Two pages for the mark in block 9, plus one block of image data. A mark in block 10 as
        // well would make it two more.
        EXPECT_EQ(Programs(site, 1), 2 + device.pages_per_block);
        // Both declared blocks are skipped, so image block 9 lands in device block 11 on socket 1,
        // while socket 0 keeps it at 9.
        EXPECT_TRUE(site.Holds(1, 11, 9));
        EXPECT_TRUE(site.Holds(0, 9, 9));
    }
}

TEST(NewBadBlocks, ThatAreLeftUnmarkedAreNoInconsistencyAtPowerDown)
{
    {
        TestSite site(TINY, Engine::Cpu);
        UseOwnScheme<Declares<NEW_BAD_BLOCKS_ASSUME>>(site);
        site.Select({});
        EXPECT_EQ(site.RunJob({Operation::Program}).Passed(), ALL_SOCKETS);
        // Blocks that are merely assumed bad are not written to, and their missing marks must not
        // count as a difference when the parts are scanned again.
        EXPECT_EQ(Programs(site, 1), 0u);
    }
    TestSite site(TINY, Engine::Cpu);
    UseOwnScheme<Declares<NEW_BAD_BLOCKS_MARK>>(site);
    EXPECT_EQ(site.RunJob({Operation::Read}).Passed(), ALL_SOCKETS);
    // Neither this job nor the read before it programs anything, so the marks stay unwritten.
    // After the read that is accepted, but after the ID check socket 1 fails for it.
    EXPECT_EQ(site.RunJob({Operation::IdCheck}).Passed(), 0b1101) << "the marks are due";

    site.PowerUp();
    // A second power up without a power down in between finds the memory of the first one still
    // held and raises an error.
    EXPECT_THAT(ErrorOf([&] { site.PowerUp(); }), IsError(553, "Memory Leak Detected"));
}

TEST(NewBadBlocks, ACopyOfTheScanOnAShortHeapIsTheModulesOwnError)
{
    TestSite site(TINY, Engine::Cpu);
    UseOwnScheme<Declares<NEW_BAD_BLOCKS_MARK>>(site);
    // Initializing beforehand keeps its own allocations out of the shortage, so that the error
    // comes from the power up.
    site.Initialize();
    const auto error = ErrorOnAShortHeap(site, [&] { site.PowerUp(); });
    // This has to be an assertion that ends the test, because the next line reaches through the
    // result.
    ASSERT_THAT(error, IsError(553, "No Enough Memory!"));
    EXPECT_STREQ(error->file, "stdnand");

    site.image->Fill({9, 9});
    site.Select({{9, 9}});
    // The same site must work again once memory is available, including the skip from block 9 to
    // 11 on socket 1.
    EXPECT_EQ(site.RunJob({Operation::Program}).Passed(), ALL_SOCKETS);
    EXPECT_TRUE(site.Holds(1, 11, 9));
}

TEST(NewBadBlocks, APartThatHangsOnItsMarkFails)
{
    TestSite site(TINY, Engine::Cpu);
    UseOwnScheme<Declares<NEW_BAD_BLOCKS_MARK>>(site);
    // The hang is on the second page of the mark. As nothing is selected, the marks are all there
    // is to program, and the report names block 9, page 1 as 0x9001.
    site.Part(1).Faults().hanging_program = {{9, 1}};
    site.Select({});
    EXPECT_EQ(site.RunJob({Operation::Program}).Passed(), 0b1101);
    EXPECT_THAT(site.firmware.failures,
                ElementsAre(site::FailureReport{AlgorithmTypes::PROGRAM, 0b0010, 0x9001, 0}));
}

struct ErasesAndFills : BBMgr_Skip {
    using BBMgr_Skip::BBMgr_Skip;
    int FillBadBlocksWithZeros() override { return 1; }
    int EraseBadBlockBeforeFillWithZeros() override { return 1; }
};

TEST(FillBadBlock, ErasesAndZeroesOnlyWhereTheBlockIsBad)
{
    for (const TestDevice& device : {TINY, TINY_X16, TINY_TWO_DIES}) {
        TestSite site(device, Engine::Cpu);
        UseOwnScheme<ErasesAndFills>(site);
        Soil(site);
        // One mark is in the first page and the other in the second, since either of them makes a
        // block bad.
        Poke(site, 0, {9, 0}, SPARE);
        Poke(site, 2, {9, 1}, SPARE);
        site.Select({});
        EXPECT_EQ(site.RunJob({Operation::Program}).Passed(), ALL_SOCKETS);

        for (const uint32_t socket : {0, 2}) {
            EXPECT_THAT(site.PageOf(socket, 9, 0), Each(0));
            EXPECT_THAT(site.PageOf(socket, 9, 1), Each(0));
            // The zeros go into the first two pages only. After Soil(), a blank third page is the
            // trace of the erase, and the zeros in pages 0 and 1 show that the fill came after it.
            EXPECT_THAT(site.PageOf(socket, 9, 2), Each(0xFF));
            EXPECT_THAT(site.Part(socket + 1).Records().erases, IsEmpty());
            EXPECT_EQ(Programs(site, socket + 1), 0u);
        }
    }
}

// The marking goes by the usual setting, so here another one names the scheme.
TestDevice WithSchemeSetting(TestDevice device)
{
    device.adjust = [](DeviceTables& tables) { tables.params.bb_scheme_sf_name = "Scheme"; };
    return device;
}

TEST(MarkBadBlock, MarksEachQuarterOfEveryLargePage)
{
    // Two settings are needed at once: "Scheme" picks the scheme, which leaves the usual setting
    // free to ask for the marking.
    const site::Settings settings = {{"Scheme", 1}, {SCHEME_SETTING, 88}};
    {
        TestSite site(WithSchemeSetting(TINY), Engine::Cpu);
        site.firmware.settings = settings;
        site.Part(3).MarkBad(6);
        site.Select({});
        EXPECT_EQ(site.RunJob({Operation::Program}).Passed(), ALL_SOCKETS);

        PageBytes marked(TINY.PageBytes(), 0xFF);
        // The marks are 16 bytes apart, at byte 5 of each 16-byte piece of the spare area: 5, 21,
        // 37 and 53.
        marked[SPARE + 5] = marked[SPARE + 21] = marked[SPARE + 37] = marked[SPARE + 53] = 0;
        EXPECT_EQ(site.PageOf(3, 6, 3), marked);
        // One program for each page shows that the whole block is marked, and not just its first
        // pages.
        EXPECT_EQ(Programs(site, 3), TINY.pages_per_block);
        EXPECT_EQ(Programs(site, 2), 0u);
    }
    TestSite site(WithSchemeSetting(TINY_SMALL_PAGE), Engine::Cpu);
    site.firmware.settings = settings;
    EXPECT_THAT(site.RunJob({Operation::Program}).error,
                IsError(552, "MarkBadBlock() can only run with large page device!"));
}

} // namespace
