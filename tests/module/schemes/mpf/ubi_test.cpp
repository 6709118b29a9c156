// The four schemes that take their partitions from the image, and format UBI's spare blocks.
#include "tests/module/schemes/mpf/TableSchemeJobs.h"
#include "tests/support/BareScheme.h"
#include "tests/support/ReferenceCodes.h"

using namespace testing;

namespace {

// Checks schemes that read their partitions from a header in image block 0 at Build. Data blocks
// follow from image block 1, and image blocks after the data serve as format blocks, which put a
// generated first page on the good blocks left in a UBI partition. RowWith swaps the header for
// whole jobs, and TemplateOf fetches one generated page without a job. In a placement, an asterisk
// marks a block whose content is generated and not an image block.
constexpr uint32_t UBIFS = 282;
constexpr uint32_t H4XX = 260;
constexpr uint32_t HUMAX = 250;
constexpr uint32_t IP8855E = 253;

using Partitions = std::vector<UbiPartition>;

SchemeRow RowWith(uint32_t id, const Partitions& partitions)
{
    // The partitions are copied into the function, which runs later, when the image is made. The
    // row's other values, such as its filled blocks, stay as they were.
    SchemeRow row = RowOf(id);
    row.image = [=](TestImage& image) { PutUbiHeader(image, partitions); };
    return row;
}

// The page that formats the spare block of a partition with these image sequence bytes.
StoredPage TemplateOf(uint32_t id, const PageBytes& sequence, const TestDevice& device = {})
{
    BareScheme bare(device);
    // One data block goes to device block 4, which leaves block 5 to be formatted by image block
    // 2, the first one after the data.
    PutUbiHeader(*bare.image, {{0, 1, 4, 2, true}});
    // On a 16-bit bus, bytes 512 to 751 of the header page are put back with their byte pairs
    // swapped. This has to happen before Build reads them.
    if (device.bus_width == 16)
        bare.image->Put(0, 0, 512, StoredPage(bare.image->Page(0, 0)).Swapped().Bytes(512, 240));
    // The sequence bytes go where a UBI header has them, in the first page of the partition's
    // data, for the scheme to carry over into its format page.
    bare.image->Put(1, 0, 24, sequence);
    bare.Build(id);
    bare.Scan();
    return StoredPage(bare.PagesFor(2, 0)[0]);
}

TEST(Ubi, DataSkipsAndTheGoodBlocksLeftInAUbiPartitionAreFormatted)
{
    for (const uint32_t id : {UBIFS, H4XX}) {
        SCOPED_TRACE(id);
        // Image blocks 1 to 3 are data and 4 and 5 are the format blocks for the two spare ones.
        // Socket 1 uses up one spare for bad block 9, so just 11 is formatted. Socket 2 has one
        // good block for two data blocks and fails.
        SchemeJob job(RowOf(id).WithBadBlocks({{}, {1, 9}, {8, 9, 11}}));
        EXPECT_EQ(job.Selected(), "1-5");
        EXPECT_EQ(job.Placement(0), "1:1 8:2 9:3 10:* 11:*");
        EXPECT_EQ(job.Placement(1), "2:1 8:2 10:3 11:*");
        // The first byte reflects the record that the block was formatted for: A1 for record 1.
        EXPECT_EQ(job.At(1, 11).Hex(0, 2), "A1 FF");
        EXPECT_FALSE(job.Part(1).Programmed(11, 1));
        EXPECT_EQ(job.Passed(), 0b1011);
        EXPECT_THAT(job.firmware.event_log,
                    Contains("Not enough blocks in partition 1 on SKT 2 \n"));
    }
}

TEST(Ubi, EmptyRecordsArePassedOverAndTheOthersMayComeInAnyOrder)
{
    // The record without blocks is accepted although 99999 is far beyond the device, but it still
    // counts in the numbering: the last record formats with A2, not A1.
    const Partitions partitions = {{2, 1, 4, 2, true}, {9, 0, 99999, 0, true}, {0, 2, 8, 3, true}};
    const SchemeJob job(RowWith(UBIFS, partitions), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Placement(0), "4:3 5:* 8:1 9:2 10:*");
    EXPECT_EQ(job.At(0, 5).Byte(0), 0xA0u);
    EXPECT_EQ(job.At(0, 10).Byte(0), 0xA2u);
}

TEST(Ubi, DataBehindAGapIsNotTakenForFormatBlocks)
{
    for (const uint32_t id : {UBIFS, H4XX}) {
        // Image block 2 is a gap and 3 is data of the second partition. Format blocks must
        // therefore start after the highest data block, not after the first partition's own data,
        // or block 3 would be taken for one.
        SchemeRow row = RowWith(id, {{0, 1, 1, 3, true}, {2, 1, 8, 2, false}});
        row.filled = {{1, 1}, {3, 3}};
        const SchemeJob job(row, PROGRAM_AND_VERIFY);
        EXPECT_EQ(job.Passed(), ALL_SOCKETS);
        EXPECT_EQ(job.Placement(0), "1:1 2:* 3:* 8:3");
    }
}

TEST(Ubi, ABlankFirstPageMakesADataBlockAFormattedOneExceptInThePlainScheme)
{
    for (const uint32_t id : {UBIFS, H4XX}) {
        SchemeSite site(RowOf(id));
        site.image->Put(2, 0, 0, PageBytes(2112, 0xFF));
        site.RunJob(PROGRAM_AND_VERIFY);
        // Image block 2 belongs on device block 8. H4XX writes the format page there and leaves
        // the other pages erased, while the plain scheme keeps the blank page and the data behind
        // it.
        EXPECT_EQ(site.At(0, 8).Byte(0), id == H4XX ? 0xA1u : 0xFFu);
        EXPECT_EQ(site.At(0, 8, 5).IsErased(), id == H4XX);
        EXPECT_TRUE(site.Holds(0, 9, 3));
    }
}

TEST(Ubi, BlockZeroFormatsTheLastBlockOnlyOfAFlawlessPartWhoseUbiPartitionEndsThere)
{
    // The UBI partition has 28 - 2 = 26 blocks to format. Image blocks 7 to 31 are just 25, so
    // image block 0 serves for the last one. A part with a bad block in the partition has 25 left
    // and needs no such help.
    const std::pair<Partitions, uint32_t> cases[] = {
        {{{0, 4, 0, 4, false}, {4, 2, 4, 28, true}}, 31},
        {{{0, 2, 0, 28, true}, {2, 4, 28, 4, false}}, NO_BLOCK},
    };
    for (const auto& [partitions, block] : cases) {
        BareScheme bare({.blocks = 32});
        PutUbiHeader(*bare.image, partitions);
        bare.Build(UBIFS);
        bare.Scan({{{}, {20}, {}, {}}});
        EXPECT_EQ(bare.Selected(), "0-31");
        EXPECT_EQ(bare.Translate(0), (SocketBlocks{block, NO_BLOCK, block, block}));
        EXPECT_EQ(bare.PagesFor(0, 0)[0].empty(), block == NO_BLOCK);
        EXPECT_THAT(bare.PagesFor(0, 0)[1], IsEmpty());
    }
}

TEST(Ubi, OnlyThePlainSchemeLetsTheFormatBlocksEndWithTheImage)
{
    // Three data blocks leave 4092 to format, which are image blocks 4 to 4095, up to the very end
    // of a 4096-block image.
    const Partitions partitions = {{0, 3, 1, 4095, true}};
    EXPECT_EQ(InitializeError(RowWith(UBIFS, partitions)), std::nullopt);
    EXPECT_THAT(InitializeError(RowWith(H4XX, partitions)),
                IsError(32, "assert failed: dwEnd < m_img_blocks"));
}

TEST(Ubi, RefusesAHeaderThatMakesNoSense)
{
    // Sums are tested at their limits: 4090 + 7 is one past the device, and 0xFFFFFFFF + 2 would
    // wrap to 1 in 32 bits and look valid. The overlap cases share an image block in the first and
    // device block 4 in the second.
    const std::pair<Partitions, const char*> cases[] = {
        {{}, "Number of Partitions set to 0."},
        {Partitions(16, {0, 0, 0, 0, false}), "More than 15 partitions."},
        {{{0, 3, 1, 2, true}}, "Partition is smaller than its data."},
        {{{0, 1, 4090, 7, true}}, "Partition exceeds device size."},
        {{{0, 1, 0xFFFFFFFF, 2, true}}, "Partition exceeds device size."},
        {{{0xFFFFFFFF, 1, 1, 2, true}}, "Partition data exceeds image size."},
        {{{0, 2, 1, 4, true}, {1, 1, 8, 2, false}}, "Partitions overlap."},
        {{{0, 2, 1, 4, true}, {2, 1, 4, 2, false}}, "Partitions overlap."},
    };
    for (const auto& [partitions, message] : cases) {
        EXPECT_THAT(InitializeError(RowWith(UBIFS, partitions)),
                    IsError(553, std::string("Image Error: ") + message));
    }

    BareScheme cut_short;
    // The limit must be set before Build, which is where the header is read. A failed read has its
    // own code, 552, unlike the 553 for a header that was read and refused.
    cut_short.firmware.faults.image_read_limit = 8;
    PutUbiHeader(*cut_short.image, {{0, 1, 1, 2, true}});
    EXPECT_THAT(ErrorOf([&] { cut_short.Build(UBIFS); }), IsError(552, "ImageBufGet Failed"));
}

TEST(HumaxUbi, TheHeaderHasItsWordsReversedButTheSequenceBytesAsInTheImage)
{
    // Compared with the IP8855E page, the four bytes of a word come in reverse, also in the
    // checksum at 60. The sequence bytes at 24 are the exception, and they change the checksum.
    const StoredPage page = TemplateOf(HUMAX, {0, 0, 0, 0});
    EXPECT_EQ(page.Hex(0, 24),
              "23 49 42 55 00 00 00 01 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00");
    EXPECT_TRUE(page.IsAll(0, 24, 36));
    EXPECT_EQ(page.Hex(60, 4), "55 7B CE DC");
    EXPECT_TRUE(page.IsAll(0xFF, 64, 2048 - 64 + 9));
    EXPECT_EQ(page.Hex(2048 + 9, 7), "26 E3 B2 D6 06 56 6B");
    EXPECT_EQ(page.Hex(2048 + 57, 7), "5A 5C A9 0D 3F 49 C0");
    // A 16-bit bus gives the same page with its byte pairs swapped.
    EXPECT_EQ(TemplateOf(HUMAX, {0, 0, 0, 0}, {.bus_width = 16}).Swapped().Bytes(), page.Bytes());

    const StoredPage numbered = TemplateOf(HUMAX, {0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(numbered.Hex(24, 4), "78 56 34 12");
    EXPECT_EQ(numbered.Hex(60, 4), "82 31 EF F0");
}

void ExpectIntactForIp8855e(const StoredPage& page)
{
    // A codeword is 512 data bytes and 13 spare bytes. Eight corrections over a field of degree 13
    // take 8 × 13 = 104 bits, which is those 13 bytes.
    PageBytes sector = page.Bytes(0, 512);
    std::ranges::copy(page.Bytes(2048 + 12, 13), std::back_inserter(sector));
    EXPECT_TRUE(
        reference::IsBchCodeword(reference::LsbFirst(sector), 8 * sector.size(), 0x201B, 8));
    // Bytes 64 up to the first code are blank in both kinds of page, so the fourth sector is blank
    // too and its code at 51 is the same constant for both.
    EXPECT_TRUE(page.IsAll(0xFF, 64, 2048 - 64 + 12));
    EXPECT_EQ(page.Hex(2048 + 51, 13), "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52");
}

TEST(Ip8855eUbi, TheHeaderIsUbisOwn)
{
    const StoredPage page = TemplateOf(IP8855E, {0, 0, 0, 0});
    // Words are big-endian, as UBI defines them: the offsets at 16 and 20 read 2048 and 4096, the
    // second and third page.
    EXPECT_EQ(page.Hex(0, 24),
              "55 42 49 23 01 00 00 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00");
    EXPECT_EQ(page.Hex(60, 4), "DC CE 7B 55");
    ExpectIntactForIp8855e(page);
}

TEST(Ip8855eUbi, BlockZeroHoldsEachPartsBootPageInPlaceOfThePlainFirstBlock)
{
    // The plain partition at block 0 gives way to the boot page: image block 1 is nowhere in the
    // placement.
    const Partitions partitions = {{0, 1, 0, 4, false}, {1, 1, 40, 2, true}, {2, 1, 60, 2, false}};
    const SchemeJob job(RowWith(IP8855E, partitions).WithBadBlocks({{}, {7, 50}}));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(1), "0:* 40:2 41:* 60:3");

    const StoredPage boot = job.At(1, 0);
    EXPECT_EQ(boot.Hex(0, 24),
              "53 34 35 33 1F 0B 0E 0E 0F 0E 00 00 33 00 00 00 05 03 03 01 40 40 01 01");
    // The first two little-endian words follow the part's bad blocks. They equal 41 × 64 and 62 ×
    // 64, which is the partition starts 40 and 60 plus the one and two bad blocks below them. The
    // flawless part has 40 × 64 in the first.
    EXPECT_EQ(boot.Hex(24, 9), "40 0A 00 00 80 0F 00 00 FF");
    EXPECT_EQ(boot.Hex(47, 6), "FF 00 04 00 00 FF");
    ExpectIntactForIp8855e(boot);
    EXPECT_EQ(job.At(0, 0).Hex(24, 4), "00 0A 00 00");
    EXPECT_FALSE(job.Part(0).Programmed(0, 1));
}

TEST(Ip8855eUbi, NeitherDataOnTheBootBlockNorOtherPagesAreAccepted)
{
    EXPECT_THAT(InitializeError(RowOf(IP8855E).On({.main_bytes = 4096, .spare_bytes = 128})),
                IsError(553, "Page Size is not supported"));
    // A UBI partition on block 0 does collide with the boot page, unlike the plain one above, and
    // all four sockets fail.
    const SchemeJob job(RowWith(IP8855E, {{0, 3, 0, 8, true}}), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), 0);
    EXPECT_THAT(job.EventLog(), HasSubstr("Image block 1 would overwrite the data in block 0"));
}

} // namespace
