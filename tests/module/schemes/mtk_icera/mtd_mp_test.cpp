// The scheme that spreads a packed image over MTD partitions.
#include "tests/module/schemes/SchemeJob.h"

namespace {

using namespace testing;

// Places a small packed image by its partition settings and checks which blocks are selected,
// where they land and which layouts are refused. ROW holds the layout, and the tests run it as it
// is or with one setting changed.
const TestDevice DEVICE = {.blocks = 32, .pages_per_block = 4};
constexpr uint32_t BLOCK = 4 * 2048;

// Partition 1 is not in use, and partition 31 lies below partition 2.
const SchemeRow ROW = {.id = 213,
                       .device = DEVICE,
                       .settings = {{"Partition 0 Physical Start", BLOCK + BLOCK / 2},
                                    {"Partition 0 Data Size", 3 * BLOCK - 1},
                                    {"Partition 1 Data Size", BLOCK},
                                    {"Partition 2 Physical Start", 20 * BLOCK},
                                    {"Partition 2 Data Size", 2 * BLOCK},
                                    {"Partition 31 Physical Start", 19 * BLOCK},
                                    {"Partition 31 Data Size", BLOCK}},
                       .blocks = {{0, 9}},
                       .bad_blocks = {{}, {2, 10, 23}}};

TEST(MtkMtd, PutsEachPartitionAtItsStartAmongTheGoodBlocks)
{
    SchemeJob job(ROW);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    // Image block 2 is left out because it belongs to partition 1, which has a size but no start.
    // The size of partition 0, one byte short of three blocks, counts as two.
    EXPECT_EQ(job.Selected(), "0-1 3-5");
    EXPECT_EQ(job.Placement(0), "1:0 2:1 19:5 20:3 21:4");
    // Starts count good blocks: 20 becomes 22 past 2 and 10, and the next lands at 24 past 23.
    EXPECT_EQ(job.Placement(1), "1:0 3:1 21:5 22:3 24:4");
    EXPECT_THAT(job.firmware.event_log,
                Contains("Partition #2: PhyStartBlock#20, DataStartBlock#3, DataBlocks#2\n"));
}

TEST(MtkMtd, RefusesPartitionsThatOverlapOnThePart)
{
    EXPECT_THAT(InitializeError(ROW.With({{"Partition 31 Physical Start", 21 * BLOCK}})),
                IsError(553, "Partition overlap."));
    EXPECT_THAT(InitializeError(ROW.With({{"Partition 31 Data Size", 4 * BLOCK}})),
                IsError(553, "Partition overlap."));
    // Without a size a partition claims nothing, so a start inside another one is no overlap.
    EXPECT_EQ(InitializeError(ROW.With({{"Partition 5 Physical Start", 21 * BLOCK}})),
              std::nullopt);
}

TEST(MtkMtd, ABlockOutsideThePartitionsOrBeyondThePartIsARangeError)
{
    EXPECT_THAT(SchemeJob(ROW, {Operation::Read}).Error(), IsError(40));
    // Blocks 28 and 29 fit the flawless part, but three bad blocks push 29 to 32, just past the
    // end.
    EXPECT_THAT(SchemeJob(ROW.With({{"Partition 2 Physical Start", 28 * BLOCK}})).Error(),
                IsError(40));
}

} // namespace
