// Version 2.1 of the partition scheme, its NComputing variant, and its composite with FlashFX.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/ffs/FlashFxDriver.h"
#include "tests/module/schemes/mpf/BareRow.h"
#include "tests/support/Partitions.h"

namespace {

using namespace testing;

constexpr uint32_t VERSION_21 = 115;
constexpr uint32_t NCOMPUTING = 182;
constexpr uint32_t COMPOSITE = 279;

constexpr uint32_t UNUSED = Partition::UNUSED;
// Counts whole pages with their spare bytes. The data offset must be a multiple of this, which is
// why 64 * 2048 is refused below.
constexpr uint32_t BLOCK_WORDS = 64 * 2112;

// Partitions are numbered from 0 here, and an empty one still counts towards the maximum. The
// prefix is passed in blocks and converted to the unit of the offset setting.
SchemeRow Layout(uint32_t id, const std::vector<Partition>& partitions, uint32_t prefix_blocks = 0)
{
    const auto count = static_cast<uint32_t>(partitions.size());
    return RowOf(id).With(PartitionSettings(
        partitions,
        {{"QMP Max Partitions", count}, {"QMP Data Offset", prefix_blocks * BLOCK_WORDS}}, count,
        {.first_number = 0}));
}

TEST(Mpf21, ThePrefixIsLeftOutAndTheDataMovesDownToItsPartition)
{
    const SchemeJob job(Layout(VERSION_21, {{6, 11, 2}, {0, 5, 2}}, 2)
                            .Selecting({{0, 11}})
                            .WithBadBlocks({{}, {1, 5, 6}}),
                        PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    // Two prefix blocks make image block 2 the first data of device block 0, and partition 6 to 11
    // takes its data from image block 8. The partitions need not be in ascending order.
    EXPECT_EQ(job.Placement(0), "0:2 1:3 6:8 7:9");
    EXPECT_EQ(job.Placement(1), "0:2 2:3 7:8 8:9");
}

TEST(Mpf21, AnUnusedPartitionSelectsNothing)
{
    BareRow job(Layout(VERSION_21, {{UNUSED, UNUSED, 5}, {10, 19, 4}, {30, 29, 0}}, 1));
    EXPECT_EQ(job.Selected(), "11-14");
}

TEST(Mpf21, ALengthAboveTheSizeIsAShortageOnEverySocket)
{
    // Eleven blocks cannot fit in 0 to 9, but this version accepts the layout when it is built and
    // fails every socket in the scan.
    BareRow job(Layout(VERSION_21, {{0, 9, 11}}));
    EXPECT_FALSE(job.Scan());
    EXPECT_EQ(job.FailedSockets(), ALL_SOCKETS);
    EXPECT_EQ(job.LastLogLine(), "Not enough blocks in partition 0 on DUT1 \n");
}

TEST(Mpf21, DataThatThePrefixPushesAstrayFailsItsSocket)
{
    // The first row fails without any bad block, so its layout alone is the cause. In the second,
    // bad block 1 sends image block 3 to device block 2, the place that image block 4 would get by
    // the plain shift of two.
    const struct {
        SchemeRow row;
        BlockList bad;
        uint8_t failing;
        const char* line;
    } cases[] = {
        {Layout(VERSION_21, {{0, 3, 3}}, 2),
         {},
         ALL_SOCKETS,
         "No good block for image block 4 on Skt1"},
        {Layout(VERSION_21, {{0, 3, 3}, {4, 9, 1}}, 2),
         {1},
         0b0001,
         "Image block 4 would overwrite the data in block 2 on Skt4"},
        {Layout(NCOMPUTING, {{0, 2, 0}, {4, 15, 3}}, 1),
         {3, 6},
         0b0001,
         "No good block for image block 6 on Skt4"},
    };
    for (const auto& [row, bad, failing, line] : cases) {
        BareRow job(row);
        job.image->Fill({0, 7});
        job.Scan({{bad, {}, {}, {}}});
        EXPECT_EQ(job.FailedSockets(), failing);
        EXPECT_EQ(job.LastLogLine(), line);
    }
}

TEST(Mpf21, RefusesWhatCannotGiveASoundJob)
{
    const SchemeRow row = RowOf(VERSION_21);
    // The FlashFX row with a prefix of 1001 fails because its 1024-block area has only 1000 blocks
    // ahead of the two map blocks. Mark position 63 is refused because the mark table ends there.
    const std::pair<SchemeRow, const char*> cases[] = {
        {row.With({{"QMP Max Partitions", 0}}), "Image Error: Number of Partitions set to 0."},
        {row.With({{"QMP Max Partitions", 4097}}), "Number of Partitions exceeds device size."},
        {row.With({{"QMP Max Partitions", 3}}), "Missing parameter: QMP Partition 2 Start"},
        {row.With({{"QMP Data Offset", 64 * 2048}}), "data beginning at a block offset."},
        {row.With({{"BB Mark position", 63}}), "mark position"},
        {Layout(VERSION_21, {{0, UNUSED, 1}}), "Partition End Address exceeds device size."},
        {Layout(NCOMPUTING, {{0, 3, 1}, {8, 9, 3}}), "Partition length exceeds partition size."},
        {Layout(NCOMPUTING, {{}, {8, 9, 1}}), "Partition Start address exceeds end address."},
        {Layout(COMPOSITE, {{0, 3, 1}, {}}), "FlashFX area exceeds device size."},
        {Layout(COMPOSITE, {{0, 3, 1}, {3072, 4095, 1}}, 1001),
         "Data offset exceeds the FlashFX area."},
        {RowOf(COMPOSITE).On({.main_bytes = 512, .spare_bytes = 16}),
         "Only 2048 page devices supportted by this BBM now"},
    };
    for (const auto& [refused, message] : cases)
        EXPECT_THAT(ErrorOf([&] { BareRow{refused}; }), IsError(553, HasSubstr(message)));
}

TEST(NComputing, BootCopiesStayInPlaceAndTheEndBlockIsLeftOut)
{
    const SchemeJob job(RowOf(NCOMPUTING), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:0 1:1 8:8 9:9");
    EXPECT_EQ(job.Placement(2), "0:0 1:1 10:8 11:9");
    // Image block 1 is dropped when its own place is bad, while in the later partition image block
    // 9 moves on to 10.
    EXPECT_EQ(job.Placement(3), "0:0 8:8 10:9");
}

TEST(NComputing, Block7MustBeGoodOnceThereIsASecondPartition)
{
    {
        // This variant leaves the end block out, so 0 to 8 covers blocks 0 to 7 and another
        // partition may start at 8. The two partitions that follow the empty one must not log
        // block 7 twice.
        BareRow job(Layout(NCOMPUTING, {{0, 8, 8}, {}, {8, 19, 2}, {20, 29, 2}}));
        job.Scan({{{}, {7}, {}, {}}});
        EXPECT_EQ(job.FailedSockets(), 0b0010);
        EXPECT_THAT(job.firmware.event_log, Contains("Block#7 is bad on DUT3 \n").Times(1));
    }
    BareRow job(Layout(NCOMPUTING, {{0, 8, 8}, {}}));
    job.Scan({{{}, {7}, {}, {}}});
    EXPECT_EQ(job.FailedSockets(), 0);
}

TEST(Mpf21FlashFx, TheLoaderAndTheFileSystemEachFindTheirBlocks)
{
    const SchemeJob job(RowOf(COMPOSITE), PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_TRUE(job.Holds(3, 3, 1));

    const FlashFxDriver driver(job, 3, {3072, 4095});
    // The driver numbers blocks from the start of its area, hence the 3072 added below. Its block
    // 1 is bad and is found through the replacement list rather than the bad list.
    EXPECT_THAT(driver.listed_as_bad, ElementsAre(4094 - 3072));
    EXPECT_THAT(driver.replacements, ElementsAre(Key(1)));
    EXPECT_TRUE(job.Holds(3, 3072 + driver.BlockOf(0), 3072));
    EXPECT_TRUE(job.Holds(3, 3072 + driver.BlockOf(1), 3073));
    ASSERT_THAT(driver.pages, SizeIs(2));
    for (const StoredPage& page : driver.pages)
        EXPECT_EQ(page.Hex(2048, 8), "FF FF 8A 0C 13 0F BB BB");
}

TEST(Mpf21FlashFx, ThePrefixMovesTheFileSystemButNotItsMaps)
{
    BareRow job(Layout(COMPOSITE, {{0, 3071, 10}, {3072, 4095, 100}}, 2));
    job.Scan();
    // 4074 is 3072 plus the 1002 blocks up to the second map block, with no prefix added. Image
    // block 3074 moves down by two to 3072, but 4072 is a map block and goes to 4094 unshifted.
    EXPECT_EQ(job.scheme->NumBlocksProgGet(), 4074u);
    EXPECT_THAT(job.Translate(3073), Each(3071));
    EXPECT_THAT(job.Translate(3074), Each(3072));
    EXPECT_THAT(job.Translate(4072), Each(4094));
    EXPECT_THAT(ErrorOf([&] { job.Translate(4096); }),
                IsError(40, "BlockNumTranslate() blk over range!"));
    EXPECT_THAT(job.Console(), HasSubstr("blk 1792, translated_block_nums[3] 1790\n"));
}

// FlashFX numbers its map blocks 1000 and 1001.
TEST(Mpf21FlashFx, SelectsTheMapBlocksAndLeavesThePartitionsSelectionAlone)
{
    // The first partition selects up to block 1000 and not 1001, so a map number taken without the
    // area's start, 3072, would show up as a wrongly selected 1001.
    BareRow job(Layout(COMPOSITE, {{0, 1999, 1001}, {3072, 4095, 10}}));
    EXPECT_EQ(job.Selected(), "0-1000 3072-3081 4072-4073");
}

TEST(Mpf21FlashFx, OnlyTheWholeLayoutDecidesWhetherBlocksCollide)
{
    // The map blocks lie outside the last partition, and the first partition's reserve inside it.
    BareRow job(Layout(COMPOSITE, {{254, 260, 2}, {256, 300, 1}}).On({.blocks = 512}));
    // On socket 1 bad block 255 pushes image block 255 into 256, within the first partition's
    // reserve. Image block 256 belongs in that same device block, so the scan has to fail this
    // socket.
    job.image->Fill({254, 256}).Fill({506, 507});
    EXPECT_FALSE(job.Scan({{{}, {255}, {}, {}}}));
    EXPECT_EQ(job.FailedSockets(), 0b0010);
    EXPECT_EQ(job.LastLogLine(), "Image block 256 would overwrite the data in block 256 on Skt3");
}

} // namespace
