// The ZIMG scheme, read as its loader reads it.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/mpf/BareRow.h"
#include "tests/support/Partitions.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

// Reads back block heads and bad-block tables as a loader would, with codes computed independently
// of the scheme. Heads lie in three copies ahead of their data and depend on the bad blocks of
// their own part. A table and its mirror take the two highest good blocks, and at a later power-up
// they replace the scan for factory marks. Tests that need several jobs in a row use a SchemeSite,
// whose parts keep their content between jobs.
constexpr uint32_t ZIMG = 75;
// One block's main areas: 64 pages of 2048 bytes.
constexpr uint32_t HEAD_BYTES = 131072;

SchemeRow OnASmallPart(BadBlockPatterns bad_blocks)
{
    // The selection has to shrink with the device, because the row's own ranges reach up to block
    // 4095. The tables then lie at 31 and 30.
    return RowOf(ZIMG)
        .On({.blocks = 32, .pages_per_block = 16})
        .Selecting({{0, 31}})
        .WithBadBlocks(std::move(bad_blocks));
}

uint32_t LoaderCrc(const StoredPage& head)
{
    uint32_t table[256] = {};
    // Entries are made for a CRC that takes the highest bit first, though the loop below shifts to
    // the right. Both belong together: a table for the reflected CRC would give another result.
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = reference::MsbFirstCrc(PageBytes{static_cast<uint8_t>(i)}, 0x04C11DB7, 0);

    // Inverting the first word is the same as starting from all ones and XORing the word in.
    uint32_t state = ~head.Le32(0);
    // A word is XORed in after the four shifts for the one before, so the last word goes in
    // without shifts of its own. The loop stops before the final four bytes, where the head stores
    // this very value.
    for (uint32_t at = 4; at < HEAD_BYTES - 4; at += 4) {
        for (int byte = 0; byte < 4; ++byte)
            state = table[state & 0xFF] ^ state >> 8;
        state ^= head.Le32(at);
    }
    return ~state;
}

StoredPage MainAreasOf(const SchemeSite& site, uint32_t socket, uint32_t block)
{
    // Spare areas are left out, since the checksum covers main bytes alone, and 64 × 2048 gives
    // exactly HEAD_BYTES.
    PageBytes bytes;
    for (uint32_t page = 0; page < 64; ++page)
        std::ranges::copy(site.At(socket, block, page).Bytes(0, 2048), std::back_inserter(bytes));
    return StoredPage(bytes);
}

void ExpectSectorCodes(const StoredPage& page, bool words_reversed)
{
    for (uint32_t i = 0; i < 4; ++i) {
        PageBytes sector = page.Bytes(512 * i, 512);
        // With words_reversed false the loop ends at once and the sector stays as stored.
        for (auto word = sector.begin(); words_reversed && word != sector.end(); word += 4)
            std::reverse(word, word + 4);
        // Four groups of 16 spare bytes begin at 2048, 2064, 2080 and 2096, one for each sector of
        // 512. The seventh byte of a group repeats the two top line-parity bits of the third.
        const uint32_t spare = 2048 + 16 * i;
        EXPECT_EQ(page.Bytes(spare, 3),
                  reference::Hamming(sector, "LP7..0 LP15..8 CP5..0 LP17 LP16"));
        EXPECT_EQ(page.Text(spare + 3, 3), "AFM");
        EXPECT_EQ(page.Bytes(spare + 6, 1), reference::Hamming(sector, "0 0 0 0 0 0 LP17 LP16"));
    }
}

TEST(Zimg, EachHeadLeadsToTheDataBlocksOfItsOwnPart)
{
    const SchemeJob job(RowOf(ZIMG).With({{"ZIMG: TotalBlocks", 2}}), PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.At(0, 2).Hex(0, 16), "00 01 00 00 03 00 00 00 04 00 00 00 00 00 00 00");

    const struct {
        uint32_t socket;
        BlockList copies;
        uint32_t first_data;
    } heads[] = {{1, {3, 4, 5}, 5}, {2, {2, 3, 4}, 5}, {3, {8, 10, 11}, 11}};
    // Word 1 of a head is the distance in device blocks from the first copy to the first data
    // block. On socket 2 the copies are at 2 to 4 and blocks 5 and 6 are bad, so image block 5
    // lies at 7 and the distance is 5. On socket 3 bad block 9 moves image block 11 to 12, which
    // is 4 from 8.
    for (const auto& [socket, copies, first_data] : heads) {
        SCOPED_TRACE(socket);
        const StoredPage head = MainAreasOf(job, socket, copies[0]);
        EXPECT_EQ(head.Le32(0), 0x100u);
        EXPECT_TRUE(job.Holds(socket, copies[0] + head.Le32(4), first_data));
        // Two data blocks fill the words at 4 and 8; the rest up to the checksum has to be zero.
        EXPECT_TRUE(head.IsAll(0, 12, HEAD_BYTES - 16));
        EXPECT_EQ(head.Le32(HEAD_BYTES - 4), LoaderCrc(head));
        // The copies match to the byte, so the distances in the second and third are still counted
        // from the first.
        EXPECT_TRUE(head.Bytes() == MainAreasOf(job, socket, copies[1]).Bytes());
        EXPECT_TRUE(head.Bytes() == MainAreasOf(job, socket, copies[2]).Bytes());
        ExpectSectorCodes(job.At(socket, copies[2], 0), false);
        ExpectSectorCodes(job.At(socket, copies[2], 63), false);
    }
}

TEST(Zimg, TheTablesTakeTheHighestGoodBlocks)
{
    const SchemeJob job(RowOf(ZIMG).WithBadBlocks({{}, {5, 4094, 4095}}), PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    // A part without bad blocks has a table of all FF, as a good block is two set bits.
    EXPECT_TRUE(job.At(0, 4095).IsAll(0xFF, 0, 2048));
    EXPECT_EQ(job.At(0, 4095).Hex(2048, 16), "00 00 00 41 46 4D 00 FF 42 62 74 30 01 FF FF FF");
    EXPECT_EQ(job.At(0, 4094).Hex(2048, 16), "00 00 00 41 46 4D 00 FF 31 74 62 42 01 FF FF FF");
    EXPECT_EQ(job.At(0, 4094).Hex(2096, 16), "00 00 00 41 46 4D 00 FF FF FF FF FF FF FF FF FF");

    const StoredPage table = job.At(1, 4093);
    // A byte holds four blocks, the lowest in the lowest bits. Block 5 clears bits 2 and 3 of byte
    // 1, which gives F3; 4094 and 4095 clear the upper half of byte 1023, which gives 0F.
    EXPECT_EQ(table.Hex(0, 3), "FF F3 FF");
    EXPECT_EQ(table.Hex(1022, 3), "FF 0F FF");
    EXPECT_EQ(table.Text(2056, 4), "Bbt0");
    // The codes of a table are computed with the bytes of its words reversed, unlike those of the
    // heads.
    ExpectSectorCodes(table, true);
    EXPECT_EQ(job.At(1, 4092).Text(2056, 4), "1tbB");
    // The table takes page 0 alone; the page after it still comes from image block 4094.
    EXPECT_EQ(job.At(1, 4092, 1).Bytes(), job.image->Page(4094, 1));
}

TEST(Zimg, FailsAPartOnWhichTheTablesCannotBeRight)
{
    // In the second case bad block 4095 moves the mirror down to 4093, where the partition at 4090
    // has its fourth data block. In the third a page of 512 bytes has entries for 4 × 512 = 2048
    // blocks, so 2047 is the last block that it can list.
    const struct {
        SchemeRow row;
        BlockList bad;
        const char* line;
    } cases[] = {
        {RowOf(ZIMG),
         {4093, 4094, 4095},
         "Dut 2 BB in the BBT area exceed 2, cause BBT to block 4091\n"},
        {RowOf(ZIMG).With(PartitionSettings({{0, 1, 1}, {2, 7, 4}, {4090, 4095, 4}})),
         {4095},
         "Image block 4094 would overwrite the data in block 4093 on Skt2"},
        {RowOf(ZIMG).On({.blocks = 4096, .main_bytes = 512, .spare_bytes = 16}),
         {2048},
         "The bad-block table has no entry for a bad block on Skt2"},
    };
    for (const auto& [row, bad, line] : cases) {
        BareRow job(row);
        // Data in block 4093 is what the second case collides with; without it the mirror would
        // have the block to itself.
        job.image->Fill({4093, 4093});
        EXPECT_FALSE(job.Scan({{{}, {}, bad, {}}}));
        EXPECT_EQ(job.FailedSockets(), 0b0100);
        EXPECT_EQ(job.LastLogLine(), line);
        // The failed socket gets no table page, while the first one still does.
        EXPECT_THAT(job.PagesFor(4095, 0), ElementsAre(Not(IsEmpty()), _, IsEmpty(), _));
    }
}

TEST(Zimg, ProgrammedPartsKeepTheirTablesBadBlocksAndAFreshOneAmongThemFails)
{
    SchemeSite site(OnASmallPart({{5}, {3, 31}, {30}}).With({{"bad block detection", 2}}));
    ASSERT_EQ(site.RunJob(PROGRAM_AND_VERIFY).Passed(), ALL_SOCKETS);

    // Now the heads' codes look like factory marks.
    site.Insert(3, site.device.Part({}));
    // Three parts carry tables and the one in socket 3 does not, so that one fails and the others
    // keep their lists.
    EXPECT_EQ(site.RunJob(POWER_UP_ONLY).Passed(), 0b0111);
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(5));
    EXPECT_THAT(site.BadBlocksListed(1), ElementsAre(3, 31));
    EXPECT_THAT(site.BadBlocksListed(2), ElementsAre(30));
    EXPECT_THAT(site.firmware.event_log, Contains("Fresh and Reprogram devices are mixed 1"));

    // With four fresh parts there is nothing to mix, and the marks are scanned again.
    site.InsertParts({{6}});
    EXPECT_EQ(site.RunJob(POWER_UP_ONLY).Passed(), ALL_SOCKETS);
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(6));
}

// The scheme writes its tables before the pass: a stop in the fill of bad blocks with zeros, which
// comes first, ends the call there, and the next call finishes the fill. Block 3 of socket index 1
// came with its mark in page 0 alone.
TEST(Zimg, AFillOfBadBlocksThatAStopCutsShortIsFinishedByTheNextCall)
{
    SchemeSite site(OnASmallPart({{}, {3}}).With({{"Fill bad block with zero", 1}}));
    // Page 1 gets blank content, so the zeros found there at the end can come just from the fill.
    site.Part(1).LoadPage(3, 1, {});
    site.PowerUp();
    // Power-up has made some stop checks already, so the stop is set for the next one, the first
    // in the program call.
    site.firmware.faults.stop_at_check = site.firmware.stop_checks + 1;
    EXPECT_EQ(site.Run(Operation::Program), ALG_RESULT_ABORTED);
    site.firmware.faults.stop_at_check = 0;
    // Clearing the fault does not withdraw the stop that was requested, so both have to be reset
    // before the second call.
    site.firmware.RequestStop(false);
    EXPECT_EQ(site.Run(Operation::Program), ALG_RESULT_OK);
    site.PowerDown();

    EXPECT_THAT(site.firmware.failures, IsEmpty());
    EXPECT_TRUE(site.At(1, 3, 0).IsAll(0x00, 0, 2112));
    EXPECT_TRUE(site.At(1, 3, 1).IsAll(0x00, 0, 2112));
}

// A table page that lists no bad block but in one byte.
PageBytes TablePage(const std::string& pattern, uint32_t column, uint8_t entries)
{
    // The column selects the blocks: column 5 covers 20 to 23, two bits each from the lowest up.
    // The pattern stands at spare byte 8, followed by a byte of 1.
    PageBytes page(2112, 0xFF);
    page[column] = entries;
    std::ranges::copy(pattern + '\x01', page.begin() + 2056);
    return page;
}

TEST(Zimg, AMirrorCountsOnlyWithoutAMainTableAndTheDebugLevelSwitchesABlockThatListsItself)
{
    for (const uint32_t level : {0, 1, 2}) {
        SchemeSite site(OnASmallPart({}).With(
            {{"bad block detection", 1}, {"Debug Messages in Eventlog", level}}));
        // Block 31 starts out switched off at level 2 and on at the others, so a change in either
        // direction shows: level 1 switches it off, level 2 on, and level 0 leaves it.
        site.firmware.SectorEnableSet(SECTOR_ERASE, 31, level != 2);
        // The entries for blocks 20 to 23 are 11, 00, 10 and 01, and block 21 alone is listed as
        // bad. One cleared bit is not enough.
        for (const uint32_t socket : SchemeKit::SOCKETS)
            site.Part(socket).LoadPage(30, 0, TablePage("1tbB", 5, 0b0110'0011));
        // This main table marks its own block 31 as bad with the entry 00. Socket 0 then lists
        // neither 31 nor the 21 from its mirror.
        site.Part(0).LoadPage(31, 0, TablePage("Bbt0", 7, 0b0011'1111));

        EXPECT_EQ(site.RunJob(POWER_UP_ONLY).Passed(), ALL_SOCKETS);
        EXPECT_THAT(site.BadBlocksListed(0), IsEmpty());
        EXPECT_THAT(site.BadBlocksListed(1), ElementsAre(21));
        EXPECT_EQ(site.Selected(SECTOR_ERASE), level == 1 ? "0-30" : "0-31");
    }
}

TEST(Zimg, OnA16BitBusATableIsFoundInEitherByteOrder)
{
    SchemeSite site(OnASmallPart({{5}, {3, 31}, {30}})
                        .On({.blocks = 32, .pages_per_block = 16, .bus_width = 16})
                        .With({{"bad block detection", 2}}));
    ASSERT_EQ(site.RunJob(PROGRAM_AND_VERIFY).Passed(), ALL_SOCKETS);
    EXPECT_EQ(site.At(0, 31).Text(2056, 4), "Bbt0");

    // The entry for block 21 is 00. The swap moves it from column 5 to 4 and turns the pattern
    // into "bB0t", which the scheme has to recognise and undo.
    PageBytes swapped = TablePage("Bbt0", 5, 0b1111'0011);
    SwapBytePairs(swapped);
    site.Insert(3, site.device.Part({}));
    site.Part(3).LoadPage(31, 0, swapped);

    // The new part passes beside the programmed ones because it brings a table, unlike the fresh
    // part in the 8-bit test.
    EXPECT_EQ(site.RunJob(POWER_UP_ONLY).Passed(), ALL_SOCKETS);
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(5));
    EXPECT_THAT(site.BadBlocksListed(1), ElementsAre(3, 31));
    EXPECT_THAT(site.BadBlocksListed(2), ElementsAre(30));
    EXPECT_THAT(site.BadBlocksListed(3), ElementsAre(21));
}

TEST(Zimg, RefusesHeadsThatHaveNoPlace)
{
    const auto with = [](const char* name, uint32_t value) {
        return RowOf(ZIMG).With({{name, value}});
    };
    // The second group of heads starts at block 8 with three copies, which leaves 4085 blocks;
    // 4086 is the first count refused. Pages of 4096 bytes at 32 per block make the usual 131072
    // bytes, so that case fails on the page size and not on the block size.
    const std::pair<SchemeRow, const char*> cases[] = {
        {with("ZIMG: BlockHeadStartPartition", 0), "must be used"},
        {with("ZIMG: BlockHeadStartPartition", 3), "must be used"},
        {with("ZIMG: BlockHeadStartPartition", 16), "must be used"},
        {with("ZIMG: TotalBlocks", 4096 - 8 - 3 + 1), "exceeds device size"},
        {with("ZIMG: TotalBlocks", 0xFFFFFFFF), "exceeds the block head"},
        {RowOf(ZIMG).On({.pages_per_block = 128}), "Block Size is not supported"},
        {RowOf(ZIMG).On({.pages_per_block = 32, .main_bytes = 4096}), "Page Size is not supported"},
    };
    // The constructor builds the scheme, so the error comes from making the object. The braces
    // matter: BareRow(row); would declare a new variable called row.
    for (const auto& [row, message] : cases)
        EXPECT_THAT(ErrorOf([&] { BareRow{row}; }), IsError(553, HasSubstr(message)));
}

} // namespace
