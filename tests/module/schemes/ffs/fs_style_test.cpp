// File System style: the map in the first page of the part.
#include "tests/module/schemes/ffs/Trial.h"

namespace {

using namespace testing;

constexpr uint32_t FS = 11;

TEST(FileSystemStyle, TheMapCoversTheFirstPageFromByteEightOn)
{
    SchemeRow row = RowOf(FS).WithBadBlocks({{}, {2, 4017}, {1, 4016, 4095}});
    row.image = [](TestImage& image) { image.Put(0, 0, 2111, PageBytes{0x00}); };
    const SchemeJob job(row, PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);

    EXPECT_EQ(job.At(1, 0).Bytes(0, 8), StoredPage(job.image->Page(0, 0)).Bytes(0, 8));
    EXPECT_TRUE(job.At(0, 0).IsAll(0xFF, 8, 2104));
    EXPECT_EQ(job.At(1, 0).Hex(8, 10), "02 00 B0 0F B1 0F B2 0F FF FF");
    EXPECT_EQ(job.Placement(1), "0:0 1:1 3:3 4016:2");
    EXPECT_EQ(job.At(2, 0).Hex(8, 12), "01 00 B1 0F B0 0F B2 0F FF 0F B3 0F");
    EXPECT_EQ(job.Placement(2), "0:0 2:2 3:3 4017:1");
}

TEST(FileSystemStyle, OnAWideBusTheEntriesAreSwappedUnlessTheFirmwareDoesIt)
{
    Trial trial(RowOf(FS).On(WIDE_BUS), {{{0x123}}});
    EXPECT_EQ(trial.Page(0, 0).Hex(8, 4), "01 23 0F B0");
    trial.firmware.byte_swap = true;
    trial.Scan({{{0x123}}});
    EXPECT_EQ(trial.Page(0, 0).Hex(8, 4), "23 01 B0 0F");
}

TEST(FileSystemStyle, BlockZeroMustBeGoodAndTheMapMustFitTheMainArea)
{
    ExpectVerdicts(RowOf(FS)
                       .On({.blocks = 4096, .max_bad = 600})
                       .With({{"Required good block area: Number of blocks", 10}}),
                   {{BlockRun(1, 510)},
                    {BlockRun(1, 511), "Map table is too small for 511 blocks on DUT2 \n"},
                    {{0}, "Block 0 for map table is bad on DUT2."}});
}

TEST(FileSystemStyle, AnImageThatReachesTheReserveIsRefused)
{
    SchemeRow row = RowOf(FS);
    row.filled = {{4015, 4015}};
    EXPECT_EQ(InitializeError(row), std::nullopt);
    row.filled = {{4016, 4016}};
    EXPECT_THAT(InitializeError(row), IsError(41));
}

} // namespace
