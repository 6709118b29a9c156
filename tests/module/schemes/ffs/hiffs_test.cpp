// The two HiFFS schemes: their map sectors, read as the target's driver reads them.
#include "tests/module/schemes/ffs/Trial.h"
#include "tests/support/ReferenceCodes.h"

#include <map>

namespace {

using namespace testing;

constexpr uint32_t ADI = 163;
constexpr uint32_t SINGLE_SECTOR = 214;

constexpr uint32_t BAD = 0xFFFFF9;
constexpr uint32_t MAP = 0xFFFFFC;

using Uses = std::map<uint32_t, uint32_t>;

// Checks a sector whose entries are those of the blocks from `first` to the device's end, and
// answers the ones that are not free.
Uses ReadSector(const StoredPage& page, uint32_t sequence, uint32_t first = 4014,
                uint32_t index = 0)
{
    EXPECT_EQ(page.Hex(0, 4), "0E C7 B3 5D");
    EXPECT_EQ(page.Le32(4), sequence);
    EXPECT_EQ(page.Le32(8), index);
    EXPECT_TRUE(page.IsAll(0x00, 492, 16));
    EXPECT_TRUE(page.IsAll(0xFF, 512, 1536));
    uint32_t sum = 0;
    for (uint32_t at = 0; at < 508; at += 4)
        sum += page.Le32(at);
    EXPECT_EQ(page.Le32(508), sum);

    Uses uses;
    for (uint32_t block = first; block < first + 120; ++block) {
        const uint32_t entry = page.Le32(12 + 4 * (block - first));
        if (entry != (block < 4096 ? 0xFFFFFF : 0xFFFFFFFF))
            uses[block] = entry;
    }
    return uses;
}

TEST(HiffsAdi, BootCodeSkipsAndTheFileSystemIsReplacedFromTheTop)
{
    SchemeJob job(RowOf(ADI).With({{"HiFFS Version", 0}}));
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Selected(), "0-2 8-9 4014-4015");
    EXPECT_EQ(job.Selected(SECTOR_ERASE), "0-9 4014-4015");

    EXPECT_EQ(job.Placement(2), "0:0 1:1 3:2 4014:* 4015:* 4093:9 4094:8");
    const Uses replaced = {{4014, MAP}, {4015, MAP}, {4093, 9}, {4094, 8}, {4095, BAD}};
    EXPECT_EQ(ReadSector(job.At(2, 4014), 0), replaced);
    EXPECT_EQ(ReadSector(job.At(2, 4015), 1), replaced);
    EXPECT_TRUE(job.At(2, 4014, 1).IsErased());

    // Bad block 4015 is entered as replaced; 4016 only uses up a replacement.
    EXPECT_EQ(ReadSector(job.At(3, 4017), 1),
              (Uses{{4014, MAP}, {4015, BAD}, {4016, BAD}, {4017, MAP}, {4094, 4015}, {4095, 9}}));
}

TEST(HiffsAdi, EachMapBlockHasAllSectorsWithTheirCodes)
{
    for (const auto& [bus_width, layout] :
         {std::pair{8u, "~LP11..4 ~CP1..0 ~LP17..12 ~LP3..0 ~CP5..2"},
          {16u, "~LP13..6 ~CP3..0 ~LP17..14 ~LP5..0 ~CP5..4"}}) {
        const Trial trial(RowOf(ADI)
                              .On({.blocks = 4096, .bus_width = bus_width, .max_bad = 130})
                              .With({{"HiFFS Version", 3}}),
                          {{{100}}});
        const StoredPage stored = trial.Page(0, 3965, 1);
        const StoredPage page = bus_width == 16 ? stored.Swapped() : stored;
        EXPECT_EQ(ReadSector(page, 5, 3963 + 120, 1), (Uses{{4095, 100}}));
        EXPECT_TRUE(page.IsAll(0xFF, 2048, 8));
        EXPECT_EQ(page.Bytes(2056, 3), reference::Hamming(page.Bytes(0, 512), layout));
        EXPECT_EQ(page.Hex(2059, 6), "FF FF FF 00 FF FF");
        EXPECT_TRUE(trial.Page(0, 3965, 2).IsErased());
    }
}

TEST(HiffsAdi, AMapBlockIsNeverAReplacement)
{
    const Trial trial(RowOf(ADI), {{BlockRun(100, 79) + BlockList{4014}}});
    Uses uses = ReadSector(trial.Page(0, 4014), 0);
    EXPECT_THAT((BlockList{uses[4014], uses[4015], uses[4016], uses[4017]}),
                ElementsAre(BAD, MAP, MAP, 178));
}

TEST(HiffsAdi, TheBootCodeMustFitItsPartition)
{
    ExpectVerdicts(
        RowOf(ADI).With({{"BootCode SizeBlock", 6}}),
        {{{1, 7, 8}},
         {{1, 2, 7},
          "There are too many bad blocks in boot partition on the device need:2 blocks of padding on DUT3 \n"}});
}

TEST(Hiffs, JobsWithoutASoundLayoutAreRefused)
{
    constexpr const char* NO_ROOM = "RBA area exceeds device size.";
    ExpectRefusals({
        {RowOf(ADI).Without("HiFFS Version"), 553, "Missing parameter: HiFFS Version"},
        {RowOf(ADI).Without("BootCode SizeBlock"), 553, "Missing parameter: BootCode SizeBlock"},
        {RowOf(ADI).With({{"BootCode SizeBlock", 9}}), 553},
        {RowOf(ADI).With({{"HiFFS Version", 4009}}), 553, NO_ROOM},
        {RowOf(ADI).With({{"HiFFS Version", 0xFFFFFFFF}}), 553, NO_ROOM},
        {RowOf(ADI).On(SMALL_PAGES).With({{"HiFFS Version", 3761}}), 553, NO_ROOM},
        {RowOf(ADI).On(WithImageOf(2048, TestDevice::FullSize())), 552},
        {RowOf(SINGLE_SECTOR).With({{"BB: max allowed", 119}}), 553, "Too many bad block allowed"},
        {RowOf(SINGLE_SECTOR).On(WithImageOf(81, TestDevice::FullSize())), 553, NO_ROOM},
    });
}

TEST(HiffsSingleSector, TheHigherMapBlockHasSequenceZero)
{
    const SchemeJob job(RowOf(SINGLE_SECTOR), PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);

    EXPECT_EQ(job.Placement(2), "0:0 1:1 4014:* 4015:* 4093:3 4094:2");
    const Uses replaced = {{4014, MAP}, {4015, MAP}, {4093, 3}, {4094, 2}, {4095, BAD}};
    EXPECT_EQ(ReadSector(job.At(2, 4014), 1), replaced);
    EXPECT_EQ(ReadSector(job.At(2, 4015), 0), replaced);
    EXPECT_TRUE(job.At(2, 4015).IsAll(0xFF, 2048, 64));
    EXPECT_EQ(ReadSector(job.At(1, 4016), 0),
              (Uses{{4014, BAD}, {4015, MAP}, {4016, MAP}, {4095, 1}}));
}

TEST(HiffsSingleSector, TheSectorDescribesAReserveOf120Blocks)
{
    const Trial trial(RowOf(SINGLE_SECTOR).On({.blocks = 4096, .max_bad = 118}), {{{5}}});
    EXPECT_EQ(ReadSector(trial.Page(0, 3976), 1, 3976),
              (Uses{{3976, MAP}, {3977, MAP}, {4095, 5}}));
}

} // namespace
