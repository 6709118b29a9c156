// Where the base schemes put the image, read from the parts.
#include "tests/module/schemes/SchemeJob.h"

namespace {

TEST(SkipJob, ShiftsEachPartsDataPastItsOwnBadBlocks)
{
    // Socket index 2 loses blocks 2 and 3, so image blocks 2 and 3 move on to 4 and 5.
    const SchemeJob job(RowOf(1).WithBadBlocks({{}, {1}, {2, 3}, {0}}));
    EXPECT_EQ(job.Placement(0), "0:0 1:1 2:2 3:3");
    EXPECT_EQ(job.Placement(1), "0:0 2:1 3:2 4:3");
    EXPECT_EQ(job.Placement(2), "0:0 1:1 4:2 5:3");
    EXPECT_TRUE(job.Holds(2, 5, 3));
    // Block 0 is this scheme's own limit, the row's beyond_budget. The part fails, and its good
    // block 1 stays blank.
    EXPECT_EQ(job.VerdictOf(3), "fail read at block 0 page 0");
    EXPECT_EQ(job.ImageBlockIn(3, 1), SchemeJob::ERASED);
}

TEST(SkipJob, FindsEveryFactoryMark)
{
    const BlockList many = BlockRun(4000, 80);
    const SchemeJob job(RowOf(1).WithBadBlocks({many, {4095}}), POWER_UP_ONLY);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.BadBlocksListed(0), many);
    EXPECT_EQ(job.BadBlocksListed(1), BlockList{4095});
    EXPECT_EQ(job.BadBlocksListed(2), BlockList{});
}

TEST(NoneJob, WritesOverABadBlockWhereIgnoreBBDropsTheData)
{
    EXPECT_EQ(SchemeJob(RowOf(0)).Placement(1), "0:0 1:1 2:2 3:3");

    // Socket index 1 has block 1 bad by the default pattern. Placement leaves that block out, and
    // the page read shows that it still holds zeros over main and spare areas, with no image data.
    const SchemeJob job(RowOf(273));
    EXPECT_EQ(job.Placement(1), "0:0 2:2 3:3");
    EXPECT_TRUE(job.At(1, 1).IsAll(0x00, 0, 2112));
}

TEST(NoneJob, MovesTheMarkOnLargePagesOnly)
{
    const SchemeRow row = RowOf(0).With({{"Bad Block Marker Offset", 1}});
    EXPECT_EQ(InitializeError(row), std::nullopt);
    EXPECT_THAT(InitializeError(row.On({.main_bytes = 512, .spare_bytes = 16})), IsError(553));
}

} // namespace
