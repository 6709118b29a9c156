// Where the skip schemes with partitions or regions put the image, and what they tell the target.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/skip/LayoutSettings.h"
#include "tests/support/BareScheme.h"
#include "tests/support/ReferenceCodes.h"

#include <algorithm>

using namespace testing;

namespace {

constexpr uint32_t BLOCK_MAIN_BYTES = 0x20000;

TEST(SkipLayouts, RefuseWhatCannotGiveASoundJob)
{
    const TestDevice small_pages = {.blocks = 4096, .main_bytes = 512, .spare_bytes = 16};
    const TestDevice large_pages = {
        .blocks = 4096, .pages_per_block = 128, .main_bytes = 4096, .spare_bytes = 128};
    const struct {
        SchemeRow row;
        const char* message;
    } cases[] = {
        {RowOf(66).With({{"SMP Partition Number", 29}}), "must be 0 to 28"},
        {RowOf(120).With({{"SMP Partition Number", 0}}), "must be 1 to 16"},
        {RowOf(66).With(PagePartitions({{0, 4096, 1}})), "End Address exceeds device size."},
        {RowOf(66).With(PagePartitions({{0, 3, 5}})), "length exceeds partition size."},
        {RowOf(66).With(PagePartitions({{0, 8, 1}, {8, 9, 1}})), "Partition overlap."},
        {RowOf(120).With(PagePartitions({{0, 3, 1}, {20, 29, 1}, {8, 20, 1}})), "overlap."},
        {RowOf(66).With({{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}), "mark"},
        {RowOf(183).With({{"SPWT:Table Partition Start Block", 65}}), "even block"},
        {RowOf(183).With({{"SPWT:Free Block Numer", 4098}}), "free area"},
        {RowOf(183).With({{"SPWT:Table Partition Block Number", 4033}}), "exceeds device size."},
        {RowOf(183).With({{"SPWT:Data Partition Start Block", 2050}}), "data partition"},
        {RowOf(183).On(large_pages).With({{"SPWT:Free Block Numer", 920}}), "does not fit"},
        {RowOf(203).With({{"Phoenix FileSystem Partition Length", 4089}}), "length exceeds"},
        {RowOf(267).With({{"QMP Partition 1 Length", 11}}), "Partition overlap."},
        {RowOf(267).Without("QMP Partition 4 Start"), "Partition overlap."},
        {RowOf(118).With(PantechSizes(385, 0, 0)), "Too many bytes in Boot and DMSS Code"},
        {RowOf(118).With(PantechSizes(1, 641, 0)), "Data 1 Size too large"},
        {RowOf(118).With(PantechSizes(1, 0, 1024)), "Data 2 Size too large"},
        {RowOf(118).On(small_pages), "Not supported NAND GEOMETRY "},
        {RowOf(227).On(small_pages), "Not supported NAND GEOMETRY "},
        {RowOf(227).On({.blocks = 16384}), "Device block is 16384, page main area size is 2048\n"},
        {RowOf(244).Without("QMP Partition 16 Attribute"), "Missing parameter"},
        {RowOf(244).With(SgPartitions({{0, 9, 11}})), "Partition Length is invalid value."},
        {RowOf(272).With(SgPartitions({{9, 19, 1}, {0, 5, 1}})), "Start Address is invalid value."},
    };
    for (const auto& [row, message] : cases)
        EXPECT_THAT(InitializeError(row), IsError(553, HasSubstr(message))) << row.id << message;
}

TEST(SkipLayouts, NeedTheirWorkSpace)
{
    for (const auto& [id, bytes] : {std::pair{120, 135168}, {51, 13516800}, {227, 33792}}) {
        SchemeSite site(RowOf(id));
        site.firmware.faults.work_space_bytes = bytes - 1;
        EXPECT_THAT(site.RunJob().error, IsError(545)) << id;
    }
}

TEST(PagePartitions, RoundLengthsUpAndProgramOnlyTheirData)
{
    SchemeJob job(RowOf(66).Selecting({{0, 20}}).With({{"SMP Partition 2 Length", 65}}));
    EXPECT_EQ(job.Selected(), "0-1 8-9");
    EXPECT_EQ(job.Placement(1), "0:0 2:1 8:8 9:9");
    EXPECT_EQ(job.Placement(2), "0:0 1:1 10:8 11:9");
}

TEST(PagePartitions, TheOmapBootPartitionIsFilledWithBlock0)
{
    const SchemeJob job(RowOf(120).WithBadBlocks({{}, {1}, {1, 2}}));
    EXPECT_EQ(job.Placement(0), "0:0 1:0 2:0 8:8 9:9");
    EXPECT_EQ(job.Placement(1), "0:0 2:0 3:0 8:8 9:9");
    EXPECT_EQ(job.Passed(), 0b1011);
    EXPECT_THAT(job.EventLog(), HasSubstr("Not enough blocks in partition 0 on DUT2 \n"));
}

// As the controller takes a sector: byte pairs exchanged, three spare bytes and the code reversed.
bool IsPairTableSectorIntact(const StoredPage& page, uint32_t main_bytes, uint32_t sector)
{
    PageBytes bytes = page.Swapped().Bytes(512 * sector, 512);
    const PageBytes spare = page.Bytes(main_bytes + 16 * sector, 16);
    bytes.insert(bytes.end(), spare.rend() - 3, spare.rend());
    reference::BitStream bits = reference::LsbFirst(bytes);
    const auto code = reference::MsbFirst(PageBytes(spare.rbegin(), spare.rend() - 3));
    bits.insert(bits.end(), code.begin(), code.end());
    return reference::IsBchCodeword(bits, bits.size(), 0x201B, 8);
}

TEST(PairTable, ABadBlockCostsItsPairAndTheTableSaysSo)
{
    const SchemeJob job(RowOf(183));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_TRUE(job.Holds(2, 116, 112));

    const StoredPage even = job.At(2, 65, 2);
    EXPECT_EQ(even.Hex(12 + 4 * 2, 12), "44 00 00 00 48 00 00 00 4C 00 00 00"); // 68, 70, 72
    EXPECT_EQ(even.Le32(1208), 112u + 16 + 4);
    EXPECT_EQ(even.Le32(1804), 64u);
    EXPECT_EQ(job.At(2, 65, 3).Bytes(16, 32), even.Bytes(1208, 32));
    EXPECT_EQ(job.At(1, 67, 0).Le32(1804), 66u);

    for (const uint32_t sector : {0, 2, 3})
        EXPECT_TRUE(IsPairTableSectorIntact(even, 2048, sector)) << sector;
    EXPECT_TRUE(even.IsAll(0xFF, 2048 + 16, 16));
}

TEST(PairTable, TheLastPageOfALargePartListsTheFreePairs)
{
    BareScheme bare({.blocks = 4096,
                     .pages_per_block = 128,
                     .main_bytes = 4096,
                     .spare_bytes = 128,
                     .max_bad = 80});
    bare.Build(183);
    bare.Scan({{{70, 71, 75}, {}, {}, {}}});

    // Page pair 235 is the 44th of the fourth pair of blocks.
    const StoredPage last(bare.PagesFor(70, 86)[0]);
    EXPECT_EQ(last.Le32(1208), 112u + 16 * 235 + 4);
    EXPECT_EQ(last.Le32(1804), 72u);
    EXPECT_EQ(last.Le32(2256), 102u);
    EXPECT_EQ(last.Le32(2260), 3892u);
    EXPECT_EQ(last.Le32(2260 + 4 * 101), 4094u);
    EXPECT_EQ(last.Le32(3284), 4028u);
    EXPECT_EQ(last.Le32(3288), 4u);
    for (uint32_t sector = 0; sector < 8; ++sector)
        EXPECT_TRUE(IsPairTableSectorIntact(last, 4096, sector)) << sector;
    EXPECT_TRUE(StoredPage(bare.PagesFor(70, 88)[0]).IsErased());
}

TEST(PairTable, AFreeListThatReachesTheBlockCountsFailsItsSocket)
{
    BareScheme bare({.blocks = 4096,
                     .pages_per_block = 128,
                     .main_bytes = 4096,
                     .spare_bytes = 128,
                     .max_bad = 80});
    bare.firmware.settings = {{"SPWT:Free Block Numer", 514},
                              {"SPWT:Table Partition Block Number", 3000}};
    bare.Build(183);

    // Bytes 2260 to 3283 hold 256 pairs, and a part without a bad pair has 257.
    bare.Scan({{{70}, {}, {70}, {70}}});
    EXPECT_EQ(bare.FailedSockets(), 0b0010);
}

TEST(PairTable, APartWithTooFewPairsFailsAlone)
{
    const SchemeRow row = RowOf(183).With(
        {{"SPWT:Free Block Numer", 2}, {"SPWT:Table Partition Block Number", 4030}});
    const SchemeJob job(row.WithBadBlocks({{100, 101}, {100, 102}}), POWER_UP_ONLY);
    EXPECT_EQ(job.Passed(), 0b1101);
    EXPECT_THAT(job.EventLog(), HasSubstr("Not enough blocks in partition 1 on DUT3 \n"));
}

TEST(Phoenix, TheFileSystemStartsAtBlock8)
{
    const SchemeJob job(RowOf(203));
    EXPECT_EQ(job.Placement(1), "0:0 3:1 4:2 5:3 8:4 9:5");
    EXPECT_EQ(job.Placement(3), "0:0 1:1 2:2 4:3 8:4 10:5");
}

TEST(Phoenix, TheBudgetIsNoMoreThanTheSpareBlocks)
{
    const SchemeRow row = RowOf(203).With({{"Phoenix FileSystem Partition Length", 4058}});
    SchemeJob job(row.WithBadBlocks({BlockRun(8, 30), BlockRun(8, 31)}), POWER_UP_ONLY);
    EXPECT_EQ(job.Selected(), "0-4061");
    EXPECT_EQ(job.Passed(), 0b1101);
    EXPECT_THAT(job.EventLog(), HasSubstr("Not enough blocks in partition 1 on skt 3 \n"));
}

TEST(Avaya, TheHeaderGivesEachPartsOwnAddresses)
{
    const SchemeJob job(RowOf(267).With(AvayaPartitions(10, 10)));
    const StoredPage head = job.At(2, 0);
    EXPECT_EQ(head.Hex(0, 20), "AD F1 05 B0 09 00 00 00 00 00 02 00 00 00 14 00 00 00 16 00");
    EXPECT_EQ(head.Text(20, 6), std::string("boot1", 6));
    EXPECT_EQ(head.Le32(36), 0x180000u);
    EXPECT_EQ(head.Le32(44), 0x140000u);
    EXPECT_EQ(head.Le32(232), job.At(0, 0).Le32(232) + BLOCK_MAIN_BYTES);
    EXPECT_EQ(head.Text(244, 7), "AvayaFS");
    EXPECT_TRUE(head.IsAll(0, 251, 177));
    EXPECT_TRUE(head.IsAll(0xFF, 428, 1620));
    EXPECT_EQ(head.Hex(2048, 3), "FF 85 19");
    EXPECT_TRUE(job.Holds(2, head.Le32(36) / BLOCK_MAIN_BYTES, 11));

    for (uint32_t sector = 0; sector < 4; ++sector) {
        PageBytes word = head.Bytes(512 * sector, 512);
        std::ranges::copy(head.Bytes(2048 + 16 * sector + 3, 13), std::back_inserter(word));
        EXPECT_TRUE(reference::IsBchCodeword(reference::MsbFirst(word), 4200, 0x201B, 8));
    }
}

TEST(Avaya, AllNinePartitionsMustBeThereWithoutAGap)
{
    {
        const SchemeJob job(RowOf(267).With({{"QMP Partition 2 Start", 12}}));
        EXPECT_THAT(job.Error(), IsError(40));
        EXPECT_THAT(job.EventLog(),
                    HasSubstr("Partition 1 start 12 not contiguous with Parition 0 end 10\n"));
    }
    const SchemeJob job(
        RowOf(267).Without("QMP Partition 9 End").WithBadBlocks({{1}, {2}, {3}, {4}}));
    EXPECT_THAT(job.Error(), IsError(40));
}

// The system block as the controller hands it to the file system.
StoredPage PantechSystemBlock(const SchemeSite& site, uint32_t socket)
{
    PageBytes block;
    for (uint32_t page = 0; page < 8; ++page) {
        for (uint32_t sector = 0; sector < 4; ++sector) {
            const StoredPage stored = site.At(socket, 0, page);
            for (uint32_t at = 0; at < 512; ++at)
                block.push_back(stored.Byte(528 * sector + (at ^ 3)));
        }
    }
    return StoredPage(block);
}

TEST(Pantech, TheSystemBlockListsWhatEachRegionSkipped)
{
    const SchemeJob job(RowOf(118));
    EXPECT_EQ(job.Placement(2), "0:0 1:1 2:2 386:384 387:385 1024:1024");

    const StoredPage system = PantechSystemBlock(job, 2);
    for (const uint32_t at : {0, 15872})
        EXPECT_EQ(system.Text(at, 19), std::string("OKNFS_SYS_FAT_100S", 19));
    EXPECT_EQ(system.Le32(536), 6128u);
    EXPECT_EQ(system.Text(2560, 8), "OKNFS1S0");
    EXPECT_EQ(system.Text(4600 + 2 * 2048, 8), "OKNFS1S0");

    // Block 384 counts to drive 0, and block 1024 to drive 1.
    EXPECT_EQ(system.Hex(2568, 12), "01 00 00 00 00 18 00 00 FF FF FF FF");
    EXPECT_EQ(system.Hex(4616, 8), "01 00 00 00 10 18 00 00");
    EXPECT_EQ(system.Le32(6664), 0u);
    EXPECT_EQ(PantechSystemBlock(job, 3).Hex(4616, 8), "01 00 00 00 00 40 00 00");
    EXPECT_EQ(job.At(2, 0, 5).Hex(520, 8), "0A DD C5 F4 61 41 F2 CB"); // of an erased sector
}

TEST(Pantech, ALongListNeitherCoversTheMarkNorLeavesItsTable)
{
    BareScheme bare({.blocks = 4096, .max_bad = 600});
    bare.firmware.settings = PantechSizes(3, 0, 0);
    bare.Build(118);
    bare.Scan({{BlockRun(1, 380), BlockRun(1025, 507), BlockRun(1025, 508), {}}});
    EXPECT_EQ(bare.FailedSockets(), 0b0100);

    // Main byte 2000 of page 1 is entry 369 of drive 0, block 370.
    const StoredPage page(bare.PagesFor(0, 1)[0]);
    EXPECT_EQ(page.Be32(512), 16u * 370);
    EXPECT_EQ(page.Hex(2048, 4), "FF FF FF FF");
}

TEST(Pantech, ReadPassesOverThePaddingButAFullRegionEndsTheJob)
{
    {
        const SchemeJob job(RowOf(118).Selecting({{0, 5}}), {Operation::Program, Operation::Read});
        EXPECT_EQ(job.Passed(), ALL_SOCKETS);
        EXPECT_EQ(job.ReadBack().Bytes(job.image->OffsetOf(2), 2112), job.image->Page(2, 0));
    }
    const SchemeJob job(RowOf(118).With(PantechSizes(384, 0, 0)), POWER_UP_ONLY);
    EXPECT_THAT(job.Error(), IsError(553, "Device Block in block map exceeds device FS start."));
}

PageBytes VoicemateCode(const PageBytes& bytes)
{
    return reference::Hamming(
        bytes, bytes.size() == 4 ? "0 0 0 0 0 0 0 0 0 0 CP5..0 0 0 0 0 0 0 0 0 0 0 0 0 LP3..0"
                                 : "0 0 0 0 0 0 0 0 0 0 CP5..0 0 0 LP13..0");
}

TEST(Voicemate2, TheManagementPageNamesEachPartsBlocks)
{
    const SchemeJob job(RowOf(51));
    const StoredPage page = job.At(2, 0);
    const auto blocks_at = [&](uint32_t at, uint32_t count) {
        BlockList blocks;
        for (uint32_t i = 0; i < count; ++i)
            blocks.push_back(page.Be32(at + 4 * i) / BLOCK_MAIN_BYTES);
        return blocks;
    };

    EXPECT_EQ(page.Text(0, 10), "Voicemate2");
    EXPECT_THAT(blocks_at(10, 26),
                ElementsAre(1, 65, 66, 68, 69, 71, 71, 73, 73, 75, 75, 77, 77, 79, 79, 81, 81, 84,
                            84, 193, 193, 449, 449, 513, 3766, 4096));
    EXPECT_THAT(blocks_at(128, 7), ElementsAre(2572, 2574, 2640, 2640, 2641, 2970, 2970));
    EXPECT_THAT(blocks_at(256, 2), ElementsAre(65, 68));
    EXPECT_TRUE(page.IsAll(0xFF, 264, 2112 - 264));
    EXPECT_EQ(job.At(2, 66).Bytes(), page.Bytes());

    for (const uint32_t half : {0, 128}) {
        PageBytes covered = page.Bytes(half, 124);
        covered.resize(128, 0xFF);
        EXPECT_EQ(page.Bytes(half + 124, 4), VoicemateCode(covered));
    }
}

TEST(Voicemate2, AddressesFollowTheirBlocks)
{
    const SchemeJob job(RowOf(51));

    // With 2573 and 2576 bad the pairs are 2574 and 2577, so image block 2576 lies in 2579.
    const StoredPage table = job.At(3, 2574);
    EXPECT_EQ(table.Be32(0), 3 * BLOCK_MAIN_BYTES + 0x10);
    EXPECT_EQ(table.Be32(4), 2579 * BLOCK_MAIN_BYTES + 0x100);
    EXPECT_EQ(job.At(3, 2577).Bytes(4, 4), VoicemateCode(table.Bytes(4, 4)));

    // With 80 bad the triple is 81 to 83.
    EXPECT_EQ(job.At(3, 81).Be32(0), 83 * BLOCK_MAIN_BYTES + 0x20);
    EXPECT_EQ(job.At(3, 82).Bytes(0, 4), VoicemateCode(job.At(3, 81).Bytes(0, 4)));

    EXPECT_TRUE(job.Holds(0, 2572, 2572));
    EXPECT_TRUE(job.IsErased(0, 2574));
}

TEST(Voicemate2, ABlockWithoutRoomMustBeBlank)
{
    SchemeRow row = RowOf(51).Selecting({{63, 64}, {100, 101}, {192, 192}});
    row.filled = {{63, 63}, {192, 192}};
    const SchemeJob job(row.WithBadBlocks({{}, {10}, {10, 64}, {192}}));
    EXPECT_EQ(job.Passed(), 0b0011);
    EXPECT_EQ(job.Placement(1), "64:63 65:* 192:192");
    EXPECT_THAT(job.EventLog(), HasSubstr("No good block for image block 63 on Skt2"));
    EXPECT_THAT(job.EventLog(), HasSubstr("No good block for image block 192 on Skt1"));
}

TEST(Voicemate2, DataWithoutRoomFailsAVerifyButNotARead)
{
    SchemeRow row = RowOf(51).Selecting({{100, 100}});
    row.filled = row.blocks;
    EXPECT_EQ(SchemeJob(row, {Operation::Read}).Passed(), ALL_SOCKETS);
    EXPECT_THAT(SchemeJob(row, {Operation::Verify}).VerdictOf(0), StartsWith("fail verify"));
}

TEST(Voicemate2, AnAddressPastTheDeviceEndsTheJob)
{
    SchemeSite site(RowOf(51));
    site.image->Put(2640, 3, 8, PageBytes{0x20, 0, 0, 0});
    EXPECT_THAT(site.RunJob().error, IsError(40));
}

TEST(SgTable, BothCopiesLieInTheHighestGoodBlocks)
{
    SchemeSite site(RowOf(227).WithBadBlocks({{}, {5, 4094}, {1, 2, 4095}}));
    site.image->Put(4095, 2, 0, PageBytes{0x5A});
    site.RunJob();

    EXPECT_EQ(site.Placement(1), "0:0 1:1 2:2 3:3 4093:* 4095:*");
    EXPECT_EQ(site.At(1, 4093).Hex(0, 21),
              "42 42 54 00 00 00 00 00 01 00 00 00 00 02 00 00 02 00 00 00 00");
    EXPECT_EQ(site.At(1, 4093).Hex(30, 2), "00 FF");
    EXPECT_EQ(site.At(1, 4095, 1).Hex(0, 3), "FF F3 FF");
    EXPECT_EQ(site.At(2, 4094, 1).Byte(0), 0xC3u);
    EXPECT_EQ(site.At(2, 4094, 2).Byte(0), 0x5Au);

    // An erased chunk's code is 0. Bits 10 and 11 differ from it: 10 ^ 11, and one even number.
    EXPECT_EQ(site.At(1, 4095, 1).Hex(2048, 4), "01 10 00 00");
    EXPECT_TRUE(site.At(0, 4095, 1).IsAll(0, 2048, 16));
    EXPECT_TRUE(site.At(0, 4095, 1).IsAll(0xFF, 2064, 48));
}

TEST(SgTable, HardwareEccLeavesTheSpareAreasErased)
{
    const SchemeJob job(RowOf(244).With({{"Hardware ECC", 1}}), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Placement(2), "0:0 1:1 9:8 10:9 4093:* 4095:*");
    EXPECT_TRUE(job.At(2, 4095).IsAll(0xFF, 2048, 64));
}

TEST(SgTable, DataThatReachesTheTablesFailsItsSocket)
{
    const SchemeRow row = RowOf(227).Selecting({{4015, 4015}});
    const SchemeJob job(row.WithBadBlocks({BlockRun(1, 78), BlockRun(1, 79)}), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), 0b1101);
}

// Every block selected: those between the image's and the tables' have no place, and are blank.
// The sequencer passes such a job. The stream cannot give the tables' own pages, and says so
// without failing a part.
TEST(SgTable, TheStreamRefusesTheTablesWhereTheSequencerPasses)
{
    SchemeRow row = RowOf(227);
    row.filled = row.blocks;
    row.blocks = {{0, 4095}};
    EXPECT_EQ(SchemeJob(row, PROGRAM_AND_VERIFY).Passed(), ALL_SOCKETS);

    const SchemeJob streamed(row, PROGRAM_AND_VERIFY, Engine::Stream);
    EXPECT_THAT(streamed.Error(), IsError(552, "TW not compatible with this BBM\n"));
    EXPECT_THAT(streamed.firmware.failures, IsEmpty());
    EXPECT_THAT(streamed.EventLog(), Not(HasSubstr("no place")));
}

TEST(SgTable, AnEndJustPastTheDeviceIsFoundAfterTheScan)
{
    const SchemeJob job(RowOf(244).With(SgPartitions({{0, 4096, 2}})));
    EXPECT_THAT(job.Error(), IsError(32, "assert failed: endPart<m_dev_blocks"));
}

TEST(SgTableV2, EachKilobyteIsFollowedByItsCode)
{
    const SchemeJob job(RowOf(272), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.At(1, 4094).Hex(8, 12), "00 00 00 00 00 04 00 00 02 00 00 00");
    EXPECT_EQ(job.At(1, 4094).Hex(63, 2), "00 FF");
    EXPECT_EQ(job.At(1, 4093, 1).Byte(1023), 0x3Fu);

    for (const uint32_t page : {0, 1}) {
        const StoredPage stored = job.At(1, 4094, page);
        EXPECT_EQ(job.At(1, 4094, page + 2).Bytes(), stored.Bytes());
        for (const uint32_t half : {0, 1056}) {
            EXPECT_TRUE(reference::IsBchCodeword(reference::LsbFirst(stored.Bytes(half, 1056)),
                                                 8192 + 14 * 18, 0x402B, 18));
        }
    }
    EXPECT_TRUE(job.At(1, 4094, 4).IsErased());
}

TEST(SgTableV2, ProgrammedPartsAreTakenAgainByTheirTablesButNotWithFreshOnes)
{
    const Settings by_table = {{"bad block detection", 2}, {"Check BB Marker In DataFile", 0}};
    SchemeJob job(RowOf(272).With(by_table).WithBadBlocks({{}, {1, 10}, {9, 4095}, {3}}));
    job.RunJob(POWER_UP_ONLY);
    EXPECT_THAT(job.BadBlocksListed(0), IsEmpty());
    EXPECT_THAT(job.BadBlocksListed(1), ElementsAre(1, 10));
    EXPECT_THAT(job.BadBlocksListed(2), ElementsAre(9, 4095)); // from block 4094

    job.Insert(1, job.device.Part({.bad_blocks = {4}}));
    job.RunJob(POWER_UP_ONLY);
    EXPECT_EQ(job.Passed(), 0b1101);
    EXPECT_EQ(job.firmware.failures.back().address, 0x4242u);

    job.InsertParts({{2}});
    job.RunJob(POWER_UP_ONLY);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_THAT(job.BadBlocksListed(0), ElementsAre(2));
}

// The tables go below a factory-bad last block. Read back, they keep it bad: it is not erased, and
// the part gets the same bytes again.
TEST(SgTableV2, APartReprogrammedFromItsTableGetsTheBytesOfItsFirstProgramming)
{
    const auto contents = [](const site::NandPart& part) {
        std::vector<PageBytes> pages;
        for (const uint32_t block : BlocksWithData(part)) {
            for (uint32_t page = 0; page < part.Geometry().pages_per_block; ++page) {
                const auto bytes = part.Page(block, page);
                pages.emplace_back(bytes.begin(), bytes.end());
            }
        }
        return pages;
    };
    SchemeRow row =
        RowOf(272).With(SgPartitions({{0, 99, 90}, {100, 3999, 3800}})).WithBadBlocks({{5, 4095}});
    row.filled = {{0, 12}};
    row.blocks = {{0, 4095}};
    SchemeSite site(row);
    ASSERT_EQ(site.RunJob().Passed(), ALL_SOCKETS);
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(5, 4095));
    EXPECT_EQ(site.Placement(0), "0:0 1:1 2:2 3:3 4:4 6:5 7:6 8:7 9:8 10:9 11:10 12:11 13:12 "
                                 "4093:* 4094:*");
    const std::vector<PageBytes> first = contents(site.Part(0));

    site.Unload(); // a job of its own
    site.firmware.settings["bad block detection"] = 1;
    ASSERT_EQ(site.RunJob().Passed(), ALL_SOCKETS);
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(5, 4095));
    EXPECT_TRUE(contents(site.Part(0)) == first);
}

} // namespace
