// Schemes 99 and 157. The usual layout has code in image blocks 0 to 7, logical blocks 16 to 19,
// pattern blocks 20 and 21 and the position table in 22; its regions start at 16 and 272.
#include "tests/module/schemes/mtk_icera/FdmJobs.h"

namespace {

using namespace fdm;
using namespace testing;

// Checks how two schemes fit an image to parts with different bad blocks and rewrite the image's
// tables to name the blocks each part really uses. SchemeJob tests read device blocks after a job;
// Bench tests ask by image block, so the same number can mean different blocks. Expected starts
// from the image page and takes the patches that are due before the comparison. Messages call the
// second socket, bit 1 of a mask, number 3.
const Settings FOTA = {{"Feature set", 2}};

TEST(FileTrans, LeavesAPartThatTheBootLoaderCanFollow)
{
    // A region takes fewer logical blocks the more bad ones it has, so image block 18 is at 19 on
    // the first part but in the second region, at 274, on the other.
    const SchemeJob job(FileTransLayout().Row(MTK).WithBadBlocks({{}, {1, 6, 16, 18, 272}}));
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0),
              "0:0 1:1 2:2 3:3 4:4 5:5 6:6 7:7 16:20 17:16 18:17 19:18 272:21 273:19");
    EXPECT_EQ(job.Placement(1),
              "0:0 2:1 3:2 4:3 5:4 7:5 8:6 9:7 17:20 19:16 20:17 273:21 274:18 275:19");

    const auto from = [&](uint32_t block, uint32_t page) {
        return Expected(StoredPage(job.image->Page(block, page)));
    };
    EXPECT_TRUE(from(0, 0).BootRecords({2, 3, 0, 0, 0, 0}).ControlSpare().Is(job.At(1, 0)));
    // Ten entries of eight bytes start at offset 8, with their count at 88. The partitions at 3
    // and 5 are at 4 and 7 here, and unused entries must be zero.
    Expected list = from(3, 3).Le32(8, {4}).Le32(16, {7}).Text(20, "ENFB").Le16(88, {2});
    for (uint32_t column = 24; column < 88; column += 8)
        list.Le32(column, {0});
    EXPECT_TRUE(list.ControlSpare().Is(job.At(1, 4, 3)));
    // Image blocks 6 and 7 are at 8 and 9; the last entry, 10, is where the partition ends.
    EXPECT_TRUE(from(5, 0).Le32(0, {8, 9, 10}).ControlSpare().Is(job.At(1, 7)));
    EXPECT_TRUE(from(5, 1).Is(job.At(1, 7, 1)));
    // The word is 12 plus the region's bad blocks: 16 and 18 make 14, 272 alone makes 13 in the
    // second region, and a flawless region has 12.
    EXPECT_TRUE(from(20, 0)
                    .Le32(64, {14})
                    .Le32(320, {14})
                    .Le32(2052, {14})
                    .Codes({8, 24})
                    .Is(job.At(1, 17)));
    EXPECT_EQ(job.At(1, 273).Le32(64), 13u);
    EXPECT_EQ(job.At(0, 272).Le32(64), 12u);
}

TEST(FileTrans, SelectsGeneratedBlocksButNeitherTheGapNorThePositionTable)
{
    EXPECT_EQ(Bench(FileTransLayout().Row(MTK)).Selected(), "0-7 16-21");
    // Blocks 3, 5, 20 and 21 have no data here but get generated pages, so they must still be
    // selected.
    EXPECT_EQ(Bench(FileTransLayout().Row(MTK).Selecting({{0, 1}})).Selected(), "0-1 3 5 20-21");
    EXPECT_EQ(
        Bench(FileTransLayout{.code = {}, .fs = {16, 300}, .positions = {0}}.Row(MTK)).Selected(),
        "16-17");

    Bench unused(FileTransLayout{.code = {{0, 3}, {3, 2}, {}}}.Row(MTK));
    EXPECT_EQ(unused.Selected(), "0-4 16-21");
    EXPECT_THAT(Words(unused.Page(0, 3, 3), 8, 2, 8), ElementsAre(3, 0));
    EXPECT_THAT(unused.Translate(22), Each(1023));
}

TEST(FileTrans, SkipsOverTheWholeDeviceWithoutAFileSystem)
{
    // With partitions 4 to 16 marked as code no data partition is left, and blocks just skip: 900
    // goes to 902 past bad blocks 2 and 500.
    SchemeRow no_data_partition = FileTransLayout().Row(MTK);
    for (int n = 4; n <= 16; ++n)
        no_data_partition.settings["MTK Partition " + std::to_string(n) + " CodeFlag"] = 1;

    for (const SchemeRow& row : {FileTransLayout{.fs = {}}.Row(MTK), no_data_partition}) {
        const Bench bench(row, {{{2, 500}}});
        EXPECT_EQ(bench.FailedSockets(), 0);
        EXPECT_THAT(bench.Translate(900), ElementsAre(902, 900, 900, 900));
        EXPECT_EQ(bench.Page(0, 3, 3).Le16(88), 0xFFFFu);
        EXPECT_TRUE(bench.IsUntouched(5, 0));
    }
}

TEST(FileTrans, GivesEveryRegionItsPatternBlock)
{
    EXPECT_THAT(
        Bench(FileTransLayout{.fs = {16, 768}, .positions = {500}}.Row(MTK)).Placed(0, 16, 4),
        ElementsAre(529, 16, 272, 528));
    EXPECT_THAT(Bench(FileTransLayout{.positions = {}}.Row(MTK)).Placed(0, 16, 2),
                ElementsAre(16, 272));
}

TEST(FileTrans, FailsOnlyThePartsThatCannotTakeTheImage)
{
    // A region of 256 blocks takes 244 logical blocks less its bad ones. So 242 of them bear two
    // bad blocks but not three, and position 486 is in reach with 243 + 244 = 487 places but not
    // with 486. In the last case bad block 20 sends position 243 to the second region, and the 2
    // after it would lead back into the first.
    const FileTransLayout full = {.fs = {16, 256}, .positions = BlockRun(0, 242)};
    const struct {
        FileTransLayout layout;
        BlockList passing;
        BlockList failing;
        const char* line;
    } cases[] = {
        {full,
         {16, 271, 272},
         {16, 17, 271},
         "Found too many bad blocks in FS area: 3, on DUT3, max allowed is 2 \n"},
        {{}, BlockRun(1, 8), BlockRun(1, 9), "would overwrite the data in block 16 on Skt3"},
        {{.positions = {486}}, {20}, {20, 300}, "Logical block 0 lies beyond the FS area on DUT3"},
        {{.positions = {0, 1, 243, 2}}, {}, {20}, "would overwrite the data in block 18 on Skt3"},
    };
    for (const auto& [layout, passing, failing, line] : cases) {
        SCOPED_TRACE(line);
        const Bench bench(layout.Row(MTK), {{passing, failing}});
        EXPECT_EQ(bench.FailedSockets(), 0b0010);
        EXPECT_THAT(bench.firmware.event_log, ElementsAre(_, HasSubstr(line)));
    }
}

TEST(FileTrans, RefusesLayoutsThatLeaveTheDevice)
{
    const char* const EXCEEDS = "Partition Address exceeds device size.";
    // The device has 1024 blocks, so 513 + 512 is one too many, and a size of 0xFFFFFFFF would
    // wrap a 32-bit sum. Two regions take 2 * 244 = 488 logical blocks at most.
    const std::pair<Settings, const char*> cases[] = {
        {{{"MTK Partition 16 Start", 1025}}, EXCEEDS},
        {{{"MTK Partition 3 Start", 1024}, {"MTK Partition 3 Size", 0}}, EXCEEDS},
        {{{"MTK Partition 3 Size", 0xFFFFFFFF}}, EXCEEDS},
        {{{"MTK Partition 4 Start", 513}}, EXCEEDS},
        {{{"MTK Partition 4 Start", 512}, {"MTK Partition 4 MFlag", 471}}, EXCEEDS},
        {{{"MTK Partition 4 MFlag", 489}}, "More logical blocks than the FS regions can hold."},
    };
    const SchemeRow row = FileTransLayout().Row(MTK);
    for (const auto& [settings, message] : cases)
        EXPECT_THAT(BenchError(row.With(settings)), IsError(553, message))
            << settings.begin()->first;

    EXPECT_EQ(BenchError(row.With({{"MTK Partition 16 Start", 1024}})), std::nullopt);
    EXPECT_THAT(BenchError(row.Without("MTK Partition 16 MFlag")),
                IsError(553, "Missing parameter: MTK Partition 16 MFlag"));
    EXPECT_THAT(BenchError(FileTransLayout().Row(FDM45).Without("Feature set")),
                IsError(553, "Missing parameter: Feature set"));
}

TEST(FileTrans, SpreadsABlockTableOverSmallPages)
{
    // The 128 entries, 6 to 133, exactly fill a 512-byte page; the next page gets new codes but no
    // entry.
    const FileTransLayout layout = {.code = {{0, 3}, {3, 2}, {5, 128, 1}}, .fs = {140, 512}};
    const Bench bench(layout.Row(MTK, SmallWith(512, 8)));
    const auto from = [&](uint32_t block, uint32_t page) {
        return Expected(bench.Source(block, page), 512);
    };
    EXPECT_TRUE(from(5, 0).Le32(0, BlockRun(6, 128)).Codes({8}).SpareSum().Is(bench.Page(0, 5, 0)));
    EXPECT_TRUE(from(5, 1).Codes({8}).SpareSum().Is(bench.Page(0, 5, 1)));
    EXPECT_TRUE(bench.IsUntouched(5, 2));
    EXPECT_TRUE(from(144, 0).Le32(64, {12}).Le32(320, {12}).Codes({0}).Le32(524, {12}).Is(
        bench.Page(0, 144, 0)));
}

TEST(FileTrans, CountsAWideBusInWordsAndExchangesNoBytes)
{
    // A 2048-byte page has room for 512 entries of four bytes, yet on this bus a partition of 257
    // blocks already reaches the second page.
    const FileTransLayout layout = {.code = {{0, 3}, {3, 2}, {5, 257, 1}}, .fs = {262, 512}};
    const Bench bench(layout.Row(MTK, SmallWith(2048, 16)));
    EXPECT_TRUE(
        Expected(bench.Source(5, 1)).Le32(0, {263}).Codes({8}).SpareSum().Is(bench.Page(0, 5, 1)));
}

TEST(Fdm45, WritesAWiderListWithBothTagsAndVersion2Spares)
{
    // Bad block 4 moves the partitions at 5 and 8 to 6 and 9. The third number of a partition
    // picks its tag: 2 for RESB, 1 for ENFB.
    const FileTransLayout layout = {.code = {{0, 3}, {3, 2, 2}, {5, 3, 1, 9}, {8, 1, 3}}};
    const Bench bench(layout.Row(FDM45).With({{"Version", 2}}), {{{4, 17}}});
    Expected list(bench.Source(3, 3));
    list.Le32(8, {3}).Text(12, "RESB").Le32(16, {6}).Text(20, "ENFB").Le32(24, {9}).Le32(88, {3});
    for (uint32_t column = 32; column < 88; column += 8)
        list.Le32(column, {0});
    EXPECT_TRUE(list.Version2(4, false).Is(bench.Page(0, 3, 3)));
    EXPECT_TRUE(bench.IsUntouched(8, 0));
    EXPECT_TRUE(Expected(bench.Source(20, 0))
                    .Le32(64, {13})
                    .Le32(320, {13})
                    .Version2(2, true)
                    .Is(bench.Page(0, 20, 0)));
}

TEST(Fdm45, PlacesFotaPartitionsByBudgetAndDescribesThem)
{
    // The partition at 4 may use ten blocks, 5 to 14 on the first part. On the second it has 4 to
    // 13, of which 5 to 13 are bad, so its other block finds no place.
    FileTransLayout layout = {.code = {{0, 2}, {2, 1}, {3, 1}, {4, 2, 1, 10}, {6, 2, 2}, {8, 1}},
                              .fs = {40, 512}};
    layout.code.resize(12);
    layout.code.push_back({9, 1, 0, 2});
    const Bench bench(layout.Row(FDM45).With(FOTA), {{{1, 6, 15, 18}, BlockRun(5, 9)}});
    EXPECT_THAT(bench.Placed(0, 0, 10), ElementsAre(0, 2, 3, 4, 5, 7, 16, 17, 19, 20));
    EXPECT_EQ(bench.FailedSockets(), 0b0010) << "a partition outgrew its budget";

    EXPECT_TRUE(Expected(bench.Source(2, 0))
                    .Text(0, "MTK_FOTA_SUPER_BLOCK_HEADER_V01")
                    .Is(bench.Page(0, 2, 0)));
    // Each partition has its first block, its last with data and the last of its budget, such as
    // 5, 7 and 14. The leading 11 counts the partitions from the third on.
    EXPECT_TRUE(Expected(bench.Source(2, 1))
                    .SpacePage({11, 4, 4, 4, 5, 7, 14, 16, 17, 17, 19, 19, 19}, {}, {20, 20, 21})
                    .ControlSpare()
                    .Is(bench.Page(0, 2, 1)));
    const StoredPage list = bench.Page(0, 2, 2);
    EXPECT_THAT(Words(list, 8, 11, 8), ElementsAre(4, 5, 16, 19, 0, 0, 0, 0, 0, 0, 11));
    EXPECT_EQ(list.Text(20, 4) + list.Text(28, 4), "ENFBRESB");
    EXPECT_TRUE(bench.IsUntouched(2, 3));
    EXPECT_THAT(Words(bench.Page(0, 4, 0), 0, 2), ElementsAre(7, 16));
}

TEST(Fdm45, FailsDataBetweenBudgetedPartitionsInsteadOfParkingIt)
{
    // Image block 4 belongs to no partition. Empty, it does no harm; with data it has no place and
    // must fail the parts.
    SchemeRow row =
        FileTransLayout{.code = {{0, 2}, {2, 1}, {3, 1, 0, 4}, {5, 1}}}.Row(FDM45).With(FOTA);
    EXPECT_EQ(Bench(row).FailedSockets(), 0);
    row.filled.push_back({4, 4});
    const Bench bench(row);
    EXPECT_EQ(bench.FailedSockets(), ALL_SOCKETS);
    EXPECT_THAT(bench.firmware.event_log, Contains("No good block for image block 4 on Skt1"));
    EXPECT_THAT(bench.Translate(4), Each(1023));
}

} // namespace
