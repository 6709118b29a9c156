// The EFS schemes: a boot area, padding, and a file system at a fixed device block.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/mpf/BareRow.h"

namespace {

using namespace testing;

constexpr uint32_t MSM6100 = 9;
constexpr uint32_t MSM6280 = 56;
constexpr uint32_t EFS_SKIP = 43;

SchemeRow Layout(uint32_t id, uint32_t boot, uint32_t image_start, uint32_t device_start)
{
    return RowOf(id).With({{"EFS: Boot/Code Partition Size", boot},
                           {"EFS: Image Start block", image_start},
                           {"EFS: Device Start block", device_start}});
}

TEST(Efs, TheFileSystemBeginsAtTheDeviceStartWhateverIsBadBelowIt)
{
    for (const uint32_t id : {MSM6100, MSM6280, EFS_SKIP}) {
        SCOPED_TRACE(id);
        const SchemeJob job(RowOf(id), PROGRAM_AND_VERIFY);
        // Image blocks 4 and 5 are the file system, and 4 is at device block 5 in each of these
        // sockets. Bad blocks below it move only boot data (1 to 4), and those above only the file
        // system (5 to 8).
        EXPECT_EQ(job.Placement(0), "0:0 1:1 5:4 6:5");
        EXPECT_EQ(job.Placement(2), "0:0 4:1 5:4 6:5");
        EXPECT_EQ(job.Placement(3), "0:0 1:1 5:4 8:5");
    }
}

TEST(Efs, ByDefault900BootBlocksArePaddedUpToBlock1023)
{
    BareRow job({.id = MSM6100});
    EXPECT_EQ(job.Selected(), "0-899 1023-4095");
    job.Scan({{{10}, {}, {}, {}}});
    // The bad block moves image block 899 into the padding. Image block 900, the first of the
    // padding, has no place of its own.
    EXPECT_THAT(job.Translate(899), ElementsAre(900, 899, 899, 899));
    EXPECT_THAT(job.Translate(900), Each(NO_BLOCK));
    EXPECT_THAT(job.Translate(1023), Each(1023));
}

TEST(Efs, EachSchemeHasItsOwnBudget)
{
    const char* const too_many =
        "There are too many bad blocks before the FS start on the device need:3 blocks of padding on DUT3 \n";
    const struct {
        uint32_t id;
        BlockList bad;
        const char* line; // null: the part passes
    } cases[] = {
        {MSM6100, {1, 2, 3, 6, 7}, nullptr},
        {MSM6100, {1, 2, 3, 4}, too_many},
        {MSM6100, {5}, "Device FS Start block is bad on DUT 3."},
        {MSM6280, {1, 5, 900}, nullptr},
        {MSM6280, {900, 901, 902, 903}, "Reserved block array too small, need:4 blocks on DUT3 \n"},
        {EFS_SKIP, {1, 2, 5, 6}, nullptr},
        {EFS_SKIP, {1, 2, 3, 5}, too_many},
    };
    for (const auto& [id, bad, line] : cases) {
        SCOPED_TRACE(PrintToString(id) + PrintToString(bad));
        BareRow job(RowOf(id));
        // Socket 1 has the bad blocks, and the messages call it DUT3. One failed socket leaves the
        // result false. It is true once all four fail, which the end of the loop checks.
        EXPECT_FALSE(job.Scan({{{}, bad, {}, {}}}));
        EXPECT_EQ(job.FailedSockets(), line ? 0b0010 : 0);
        if (line) {
            EXPECT_EQ(job.LastLogLine(), line);
        }
        EXPECT_EQ(job.Scan({bad, bad, bad, bad}), line != nullptr);
    }
}

TEST(Efs, SkippedPaddingEndsAtTheDeviceStartAndTheBootDataThereIsStillErased)
{
    BareRow job(Layout(EFS_SKIP, 1000, 1005, 1010));
    // Eight bad blocks move 1001 to 1009, the last block before the file system. 1002 would come
    // to 1010 and so gets no block, while the other sockets still have room for it.
    job.Scan({{BlockRun(1, 8), {}, {}, {}}});
    EXPECT_EQ(job.FailedSockets(), 0);
    EXPECT_THAT(job.Translate(999), ElementsAre(1007, 999, 999, 999));
    EXPECT_THAT(job.Translate(1001), ElementsAre(1009, 1001, 1001, 1001));
    EXPECT_THAT(job.Translate(1002), ElementsAre(NO_BLOCK, 1002, 1002, 1002));
    EXPECT_THAT(job.Translate(1005), Each(1010));
    EXPECT_EQ(job.Selected(SECTOR_ERASE), "0-4095");
}

TEST(Efs, ABlockPastTheDeviceIsAnErrorUnlessItsSocketHasFailed)
{
    BareRow job(Layout(MSM6100, 900, 1023, 1100));
    // Image block 4015 lies 4015 - 1023 = 2992 blocks into the file system, and 1100 + 2992 =
    // 4092. Three bad blocks make that 4095, and a fourth 4096, past the end. Socket 1 has failed,
    // so its number does not matter.
    job.Scan({{{2000, 2001, 2002}, BlockRun(1100, 4), {}, {}}});
    EXPECT_EQ(job.FailedSockets(), 0b0010);
    EXPECT_THAT(job.Translate(4015), ElementsAre(4095, _, 4092, 4092));

    job.Scan({{BlockRun(2000, 4), {}, {}, {}}});
    EXPECT_THAT(ErrorOf([&] { job.Translate(4015); }), IsError(40));
}

TEST(Efs, AHugeDeviceStartDoesNotWrapOntoTheBootArea)
{
    // In 32 bits 0xFFFFFFFF + (5 - 4) is 0, which would put image block 5 onto the first boot
    // block.
    BareRow job(Layout(MSM6100, 2, 4, 0xFFFFFFFF));
    job.Scan();
    EXPECT_THAT(ErrorOf([&] { job.Translate(5); }), IsError(40));
}

TEST(Efs, RefusesAreasThatDoNotFit)
{
    const std::pair<SchemeRow, const char*> cases[] = {
        {Layout(MSM6100, 900, 1024, 1023), "Device FS start is less than the Image FS start."},
        {Layout(MSM6280, 900, 4097, 4097), "Image FS start exceeds device size."},
        {Layout(EFS_SKIP, 4097, 1023, 5000), "Boot/Code partition exceeds device size."},
        {Layout(MSM6100, 1024, 1023, 1023), "Boot/Code partition exceeds the Device FS start."},
    };
    // The constructor builds the scheme, so making a BareRow is enough to get the error.
    for (const auto& [row, message] : cases)
        EXPECT_THAT(ErrorOf([&] { BareRow{row}; }), IsError(553, message));
}

} // namespace
