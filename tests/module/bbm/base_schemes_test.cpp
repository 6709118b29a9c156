/*
 * Runs three of the base schemes against a simulated device: one that translates nothing, one that
 * shifts past bad blocks and one that drops them. Each test builds a scheme by its number, feeds
 * it a scan with one list of bad blocks per socket, and then looks at where a block lands on all
 * four.
 */
#include "tests/support/BareScheme.h"
#include "tests/support/Errors.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

TEST(BaseSchemes, NoneTakesTheWholeDeviceWhateverIsBad)
{
    BareScheme bare(TestDevice::FullSize());
    bare.firmware.settings["Bad Block Marker Offset"] = 1;
    BadBlockMgr& scheme = bare.Build(0);
    EXPECT_FALSE(bare.Scan({{{0, 7}, {}, {}, {}}}));
    EXPECT_EQ(bare.FailedSockets(), 0);
    EXPECT_THAT(bare.Translate(7), ElementsAre(7, 7, 7, 7));
    EXPECT_EQ(scheme.NumBlocksProgGet(), 4096u);
    EXPECT_EQ(scheme.GetBadBlockMarkOffset(), 48u);
}

TEST(BaseSchemes, SkipShiftsEachSocketPastItsOwnBadBlocks)
{
    for (const uint32_t id : {1, 6, 181, 278}) {
        SCOPED_TRACE(id);
        BareScheme bare(TestDevice::FullSize());
        BadBlockMgr& scheme = bare.Build(id);
        bare.Scan({{{2, 3}, {}, {1, 3, 5}, {4095}}});
        // Socket 0 has 2 and 3 bad, so block 2 moves to 4. Socket 2 keeps 0, 2, 4 and 6, so block
        // 2 is its third good one, 4.
        EXPECT_THAT(bare.Translate(2), ElementsAre(4, 2, 4, 2));
        EXPECT_THAT(bare.Translate(3), ElementsAre(5, 3, 6, 3));
        EXPECT_EQ(scheme.NumBlocksProgGet(), 4016u);
        EXPECT_EQ(scheme.NumBlocksReadGet(), 4016u);
    }
}

TEST(BaseSchemes, IgnoreDropsEveryBadBlockButBlock0)
{
    BareScheme bare({.max_bad = 1});
    bare.image->Fill({0, 9});
    bare.Build(273);
    EXPECT_FALSE(bare.Scan({{{0}, {5, 6, 7}, {}, {}}}));

    // Block 7 no longer fits the socket's list.
    const PageBytes page = bare.image->Page(7, 0);
    // The dropped block translates to 0 on socket 1, and that socket gets an empty page while the
    // others are still programmed.
    EXPECT_THAT(bare.Translate(7), ElementsAre(7, 0, 7, 7));
    EXPECT_THAT(bare.PagesFor(7, 0), ElementsAre(page, IsEmpty(), page, page));
    EXPECT_THAT(bare.Console(), HasSubstr("   Drop Block 7, Skt 3\n"));
    // Block 0 is bad on socket 0, yet its page still goes to every socket.
    EXPECT_THAT(bare.PagesFor(0, 0), testing::Each(bare.image->Page(0, 0)));

    // A scan without bad blocks lifts the drop, so the map does not outlive the parts it was made
    // for.
    bare.Scan();
    EXPECT_THAT(bare.Translate(7), ElementsAre(7, 7, 7, 7));
}

TEST(BaseSchemes, IgnoreNeedsMemoryForItsMap)
{
    BareScheme bare;
    bare.firmware.faults.refused_buffer = 6; // after the four lists and their scratch copy
    EXPECT_THAT(ErrorOf([&] { bare.Build(273); }), IsError(553));
}

} // namespace
