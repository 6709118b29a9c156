// Whole jobs on the partition core, read from the parts.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/Partitions.h"

namespace {

// Runs whole jobs and reads back where the image blocks ended up; a placement pair is device
// block, then image block. The partitions begin at 0 and 4, so socket 3, with 1, 2 and 5 bad,
// takes image 1 at 3 and image 5 at 6, while image 4 stays.
TEST(QualcommMpfJob, EachPartitionBeginsAtItsFirstGoodBlock)
{
    for (const uint32_t id : {26, 167, 231, 256}) {
        SCOPED_TRACE(id);
        const SchemeJob job(RowOf(id), PROGRAM_AND_VERIFY);
        EXPECT_EQ(job.Passed(), ALL_SOCKETS);
        EXPECT_EQ(job.Placement(0), "0:0 1:1 4:4 5:5");
        EXPECT_EQ(job.Placement(1), "0:0 2:1 4:4 5:5");
        EXPECT_EQ(job.Placement(2), "0:0 1:1 6:4 7:5");
        EXPECT_EQ(job.Placement(3), "0:0 3:1 4:4 6:5");
        EXPECT_TRUE(job.Holds(3, 6, 5));
    }
}

TEST(QualcommMpfJob, APartOnWhichDataWouldCollideFailsUntouched)
{
    // Two bad blocks push image 1 of socket 1 to block 3, where image 3 belongs, so bit 1 is clear
    // and nothing is placed on that part.
    const SchemeJob job(
        RowOf(26).With(PartitionSettings({{0, 5, 2}, {3, 19, 1}})).WithBadBlocks({{1}, {1, 2}}),
        PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), 0b1101);
    EXPECT_EQ(job.Placement(0), "0:0 2:1 3:3");
    EXPECT_EQ(job.Placement(1), "");
}

} // namespace
