// What the variants of the partition core do otherwise than the core.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/mpf/BareRow.h"
#include "tests/support/Partitions.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

// Stands for a partition bound that is not set. The refusals below use it as an end, to show that
// an open end does not excuse a start outside the device.
constexpr uint32_t UNUSED = Partition::UNUSED;

const TestDevice LARGE;
const TestDevice WIDE = {.bus_width = 16};
const TestDevice SMALL = {.main_bytes = 512, .spare_bytes = 16};
const TestDevice SMALL_WIDE = {.main_bytes = 512, .spare_bytes = 16, .bus_width = 16};
const TestDevice PAGES_1K = {.main_bytes = 1024, .spare_bytes = 32};
const TestDevice PAGES_4K = {.main_bytes = 4096, .spare_bytes = 128};
const TestDevice PAGES_8K = {.main_bytes = 8192, .spare_bytes = 256};

// An erased page with zeros at the columns.
void LoadMarks(SchemeSite& site, uint32_t socket, site::PageAddress at, const BlockList& columns)
{
    // Columns count bytes over main and spare area together, so on a 2048-byte page the first
    // spare byte is column 2048. The checked at() below stops a test whose column lies outside the
    // page.
    PageBytes page(site.device.PageBytes(), 0xFF);
    for (const uint32_t column : columns)
        page.at(column) = 0;
    site.Part(socket).LoadPage(at.block, at.page, page);
}

TEST(PartitionVariants, PlaceBlocksLikeTheCoreAndNameTheSocketInTheirOwnWords)
{
    const std::pair<BlockList, const char*> groups[] = {
        {{219, 283, 217, 265, 276, 259, 261}, "Not enough blocks in partition 0 on SKT 3 \n"},
        {{190, 136, 116, 114, 129, 115, 266}, "Not enough blocks in partition 0 on DUT3 \n"},
    };
    for (const auto& [ids, shortage] : groups) {
        for (const uint32_t id : ids) {
            SCOPED_TRACE(id);
            const SchemeJob job(RowOf(id).WithBadBlocks({{1, 2, 5}, {1, 2, 3}}),
                                PROGRAM_AND_VERIFY);
            EXPECT_EQ(job.Passed(), 0b1101);
            // With blocks 1 and 2 bad, image block 1 lands in block 3, the last of the first
            // partition, and the next partition still starts at 4. Socket 1 has lost block 3 too,
            // so its second data block has no place and the socket fails.
            EXPECT_EQ(job.Placement(0), "0:0 3:1 4:4 6:5");
            EXPECT_THAT(job.firmware.event_log, Contains(shortage));
        }
    }
}

TEST(PartitionVariants, OfferTheirTargetsMarkTables)
{
    using Codes = std::map<uint32_t, uint16_t>; // those that are not 0; none: no table is offered
    // Not every scheme heeds these settings: 190 and 217 add entry 7, while 136, 283 and 116 give
    // the same table as without it, and 259, 261 and 86 offer none at all.
    const Settings extra = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}};
    const Settings position = {{"BB Mark position", 10}};
    const struct {
        uint32_t id;
        const TestDevice& device;
        Settings settings;
        Codes codes;
    } cases[] = {
        {190, PAGES_1K, extra, {{0, 3}, {7, 3}, {63, 15}}},
        {221, SMALL, {}, {{0, 3}, {5, 3}, {63, 15}}},
        {136, LARGE, extra, {{0, 3}, {52, 3}, {53, 3}, {54, 15}}},
        {136, WIDE, {}, {{0, 1}, {26, 1}, {27, 1}, {28, 15}}},
        {136, SMALL, {}, {}},
        {283, LARGE, extra, {{0, 3}, {90, 3}, {224, 15}}},
        {283, WIDE, {}, {{0, 1}, {45, 1}, {112, 15}}},
        {217, SMALL, {}, {{0, 3}, {5, 3}, {15, 15}}},
        {217, WIDE, extra, {{0, 1}, {7, 1}, {63, 15}}},
        {217, PAGES_4K, {}, {{0, 3}, {223, 15}}},
        {265, PAGES_4K, {}, {{0, 3}, {127, 15}}},
        {276, PAGES_8K, {}, {{0, 3}, {255, 15}}},
        {259, LARGE, extra, {}},
        {261, LARGE, extra, {}},
        {86, LARGE, extra, {}},
        {116, LARGE, {}, {}},
        {116, SMALL, extra, {{0, 3}, {5, 3}, {6, 15}}},
        {114, SMALL_WIDE, {}, {{0, 1}, {5, 1}, {6, 15}}},
        {129, LARGE, {}, {{0, 3}, {53, 3}, {54, 15}}},
        {129, WIDE, {}, {{0, 1}, {5, 1}, {6, 15}}},
        {129, SMALL, {}, {{0, 3}, {5, 3}, {6, 15}}},
        {115, LARGE, {}, {{0, 3}, {63, 15}}},
        {115, SMALL, position, {{5, 3}, {10, 3}, {63, 15}}},
        {115, SMALL_WIDE, position, {{0, 1}, {5, 1}, {63, 15}}},
        {182, WIDE, position, {{0, 1}, {10, 1}, {63, 15}}},
    };
    for (const auto& test : cases) {
        SchemeRow row = RowOf(test.id).On(test.device).With(test.settings);
        row.device.blocks = 64;
        const BareRow job(row);
        Codes codes;
        // The list has no length of its own; code 15 ends it. The loop stops only after storing
        // that entry, so each expected map must also name the end position. In these rows the
        // marks are 3 on an 8-bit bus and 1 on a 16-bit bus.
        for (uint32_t i = 0, code = 0; job.scheme->HasSpecialBBmark() && code != 15; ++i) {
            if ((code = job.scheme->GetSpecialBBmark()[i]))
                codes[i] = code;
        }
        EXPECT_EQ(codes, test.codes) << "scheme " << test.id;
    }
}

TEST(PartitionVariants, RefuseWhatCannotGiveASoundJob)
{
    // Entry 63 holds the end code of scheme 190's table, so a mark placed there would remove the
    // terminator that readers stop at.
    const Settings mark_on_end_code = {{"Special BB Mark Valid", 1},
                                       {"Bad Block Marker Offset", 63}};
    const auto generic = [](std::vector<Partition> partitions) {
        return RowOf(116).With(PartitionSettings(std::move(partitions)));
    };
    // Ends are inclusive, which sets the limits here: 4000 to 4095 is 96 blocks, so a length of 97
    // is refused, and 0 to 9 is 10 blocks, so 11 is refused. The device's last block is 4095,
    // which makes 4096 the first invalid end.
    const std::pair<SchemeRow, const char*> cases[] = {
        {RowOf(217).On(PAGES_1K), "Page Size is not supported"},
        {RowOf(265).On(PAGES_8K), "Page Size is not supported"},
        {RowOf(259).On(PAGES_8K), "Page Size is not supported"},
        {RowOf(261).On(SMALL), "Page Size is not supported"},
        {RowOf(190).With(mark_on_end_code), "mark position"},
        {RowOf(261).With(mark_on_end_code), "mark position"},
        {RowOf(221).Without("QMP Partition 5 validpagecnt"),
         "Missing parameter: QMP Partition 5 validpagecnt"},
        {RowOf(265).Without("QMP Partition 256 Length"),
         "Missing parameter: QMP Partition 256 Length"},
        {RowOf(86).With({{"QMP Partition 2 Start", 1}}), "Partition overlap."},
        {generic({{4097, UNUSED, 0}}), "Partition Start Address is invalid value."},
        {generic({{20, 9, 5}}), "Partition Start Address is invalid value."},
        {generic({{4000, 4095, 97}}), "Partition Length is invalid value."},
        {generic({{0, 9, 11}}), "Partition Length is invalid value."},
        {generic({{0, 4096, 1}}), "Partition End Address exceeds device size."},
    };
    for (const auto& [row, message] : cases)
        EXPECT_THAT(ErrorOf([&] { BareRow{row}; }), IsError(553, HasSubstr(message))) << row.id;
}

TEST(PartitionVariants, SayTheirNameWhenTheyEnd)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {219, "BBMgr_QMP_spBBM Destruct()\nBBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\n"},
        {182, "\nBBMgr_NC_L300_04: dtor\nBBMgr_Qualcomm: dtor\n"},
        {56, "BBMgr_Qualcomm6280EFS: dtor\nBBMgr_QualcommEFS: dtor\nBBMgr_Qualcomm: dtor\n"},
        {43, "BBMgr_QualcommSkipEFS: dtor\nBBMgr_Qualcomm: dtor\n"},
    };
    for (const auto& [id, lines] : cases) {
        BareRow job(RowOf(id));
        // The exchange empties job.scheme before the object goes, so the job holds no pointer to a
        // deleted scheme and lives on to give up its console text. The lines come from the most
        // derived class down to the base, the order in which C++ runs destructors.
        std::exchange(job.scheme, nullptr)->DeleteObj();
        EXPECT_THAT(job.Console(), HasSubstr(lines));
    }
}

TEST(MainAreaMark, TheScanTestsTheNamedBytesOfTheNamedPages)
{
    for (const TestDevice& device : {LARGE, WIDE}) {
        // Three bytes from byte 2000; on the 16-bit bus the third is the low half of its word.
        const uint32_t third = device.bus_width == 16 ? 2003 : 2002;
        // The location is given in bus units, byte 2000 being word 1000 on the 16-bit bus. The
        // number of pages is left unset, so two are tested, here 3 and 4.
        SchemeSite site(RowOf(219).On(device).WithBadBlocks({}).With(
            {{"bad block detection", 1},
             {"BBM location Page within Block", 3},
             {"BBM location in Main Area", 2000 * 8 / device.bus_width},
             {"BBM bytes in Main Area", 3}}));
        LoadMarks(site, 0, {10, 3}, {2000});
        LoadMarks(site, 3, {10, 4}, {2001});
        LoadMarks(site, 2, {11, 4}, {third});
        // Every mark on socket 1 is a near miss. These columns lie just before and after the
        // tested bytes, or in the spare area; the computed one is 2003 on the 8-bit bus and 2002
        // on the 16-bit bus. The next two lines use the right column in pages 2 and 5, either side
        // of the tested pages.
        LoadMarks(site, 1, {12, 3}, {1999, 2002 + 2003 - third, 2004, 2048});
        LoadMarks(site, 1, {13, 2}, {2000});
        LoadMarks(site, 1, {13, 5}, {2000});
        EXPECT_EQ(site.RunJob(POWER_UP_ONLY).Passed(), ALL_SOCKETS);
        EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(10));
        EXPECT_THAT(site.BadBlocksListed(1), IsEmpty());
        EXPECT_THAT(site.BadBlocksListed(2), ElementsAre(11));
        EXPECT_THAT(site.BadBlocksListed(3), ElementsAre(10));

        // New unmarked parts must give an empty list, which shows that nothing found in the
        // previous parts is kept.
        site.InsertParts({});
        site.RunJob(POWER_UP_ONLY);
        EXPECT_THAT(site.BadBlocksListed(0), IsEmpty());
    }
}

TEST(MainAreaMark, SettingsOutOfRangeGiveWayToDefaultsThatStayInTheBlock)
{
    const char* const first_page = "BBM location Page within Block";
    // A start outside the block or page falls back to 0, while a run that is too long is cut at
    // the end. Page 64 becomes 0 with the default two pages, and three pages from 62 shrink to 62
    // and 63. Likewise two units from 2047 shrink to one.
    const std::pair<Settings, const char*> cases[] = {
        {{{first_page, 64}}, "In page #0 to #1,"},
        {{{first_page, 62}, {"BBM location Pages", 3}}, "In page #62 to #63,"},
        {{{first_page, 63}}, "In page #63 to #63,"},
        {{{"BBM location Pages", 64}}, "In page #0 to #63,"},
        {{{"BBM location in Main Area", 2048}, {"BBM bytes in Main Area", 2048}},
         "Area: #0(byte or word, depends on device, 0 based), takes #2048 bytes"},
        {{{"BBM location in Main Area", 2047}, {"BBM bytes in Main Area", 2}},
         "Area: #2047(byte or word, depends on device, 0 based), takes #1 bytes"},
    };
    for (const auto& [settings, line] : cases)
        EXPECT_THAT(BareRow(RowOf(219).With(settings)).firmware.event_log,
                    Contains(HasSubstr(line)));
}

TEST(HarmanV2, EndsTheLastDataBlockOnePageAfterTheValidOnes)
{
    const SchemeJob job(RowOf(221), PROGRAM_AND_VERIFY);
    EXPECT_TRUE(job.Holds(3, 0, 0));
    EXPECT_TRUE(job.Holds(3, 6, 6));
    // Socket 3 holds image block 7 in device block 8. Page 40 is the last one written there, and
    // the pages after it must stay unprogrammed.
    EXPECT_EQ(job.At(3, 8, 40).Bytes(), job.image->Page(7, 40));
    EXPECT_FALSE(job.Part(3).Programmed(8, 41));
    EXPECT_FALSE(job.Part(3).Programmed(8, 63));
}

TEST(HarmanV2, ACountThatEndsBeforeTheLastBlockLeavesItWhole)
{
    // 63 pages run out inside the partition's first 64-page block, so the count names no page of
    // its last block, image block 7. That block's final page must still come at full size for each
    // socket.
    const BareRow job(RowOf(221).With({{"QMP Partition 5 validpagecnt", 63}}));
    EXPECT_THAT(job.PagesFor(7, 63), Each(SizeIs(2112)));
}

TEST(SkipEccBl, TheBootPageLeadsTheLoaderToItsBlocksAndPassesItsCheck)
{
    SchemeRow row = RowOf(261).With(PartitionSettings({{0, 29, 2}})).WithBadBlocks({{}, {1, 4}});
    // The byte at column 2100 lies in the boot page's spare area. It must not reach the part, as
    // the check for 0xFF from 2080 on shows.
    row.image = [](TestImage& image) { image.Put(0, 0, 2100, PageBytes{0x12}); };
    const SchemeJob job(row, PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.At(0, 0).Hex(8, 4), "01 02 03 04");

    const StoredPage page = job.At(1, 0);
    const StoredPage image(job.image->Page(0, 0));
    // Bytes 8 to 39 list the good blocks after block 0, one byte each. With 1 and 4 bad, socket 1
    // lists 2, 3, 5 and so on up to 31. That is 29 entries, ending at byte 36, and the last three
    // bytes stay 0xFF.
    EXPECT_EQ(page.Hex(8, 4), "02 03 05 06");
    EXPECT_EQ(page.Hex(35, 5), "1E 1F FF FF FF");
    EXPECT_TRUE(job.Holds(1, page.Byte(8), 1));
    EXPECT_EQ(page.Bytes(0, 8), image.Bytes(0, 8));
    EXPECT_EQ(page.Bytes(40, 2008), image.Bytes(40, 2008));
    // The list sits inside the first 256-byte chunk, so the codes must be computed after it is
    // filled in and differ between sockets. Eight codes of four bytes take up 2048 to 2079.
    for (uint32_t chunk = 0; chunk < 8; ++chunk) {
        EXPECT_EQ(page.Bytes(2048 + 4 * chunk, 4),
                  reference::Hamming(page.Bytes(256 * chunk, 256),
                                     "~LP7..0 ~LP15..8 ~CP5..0 1 1 1 1 1 1 1 1 1 1"));
    }
    EXPECT_TRUE(page.IsAll(0xFF, 2080, 32));
    EXPECT_EQ(job.At(1, 0, 1).Bytes(), job.image->Page(0, 1));
}

TEST(BroadcomRemapping, SkipsBadBlocksInTheProcessorsOrder)
{
    const SchemeJob job(RowOf(86).WithBadBlocks({{}, {4065}, {4032, 4095}, {4064, 4065, 4067}}),
                        PROGRAM_AND_VERIFY);
    // The top 32 blocks come first, so image blocks 0 to 31 go to 4064 to 4095 and block 32 to
    // 4032. On socket 2 both 4095 and 4032 are bad, so image block 31 passes from the top of the
    // device to 4033 and block 32 follows at 4034.
    EXPECT_EQ(job.Placement(0), "4032:32 4064:0 4065:1 4095:31");
    EXPECT_EQ(job.Placement(1), "4032:32 4064:0 4066:1 4095:31");
    EXPECT_EQ(job.Placement(2), "4033:31 4034:32 4064:0 4065:1");
    EXPECT_THAT(job.firmware.event_log, Contains("Not enough blocks in partition 0 on DUT1 \n"));
}

TEST(BroadcomRemapping, ASmallerPartIsSeenAtTheTopOfTheWindow)
{
    // Image block 0 belongs 32 blocks below the end of the part, at 992 of 1024. A block is
    // 0x20000 bytes, so 1024 of them span 0x08000000, and the logged offset 0x18000000 places
    // their end at 0x20000000. The 2048-block part ends there too.
    const struct {
        uint32_t blocks;
        uint32_t first_block;
        const char* line;
    } cases[] = {
        {1024, 992, "m_dev_blocks = 1024, m_dwStartOffset = 0x18000000\n"},
        {2048, 2016, "m_dev_blocks = 2048, m_dwStartOffset = 0x10000000\n"},
    };
    for (const auto& test : cases) {
        BareRow job(RowOf(86).On({.blocks = test.blocks}));
        job.Scan({{{test.first_block}, {}, {}, {}}});
        EXPECT_EQ(job.Translate(0)[0], test.first_block + 1);
        EXPECT_EQ(job.Translate(0)[1], test.first_block);
        EXPECT_THAT(job.Console(), HasSubstr(test.line));
    }
}

TEST(MixedEcc, TheOnChipEccIsOnFromTheSecondPartition)
{
    const auto state = [](std::vector<Partition> partitions, int block) {
        return BareRow(RowOf(259).With(PartitionSettings(std::move(partitions))))
            .scheme->QueryExpOnChipECCState(block);
    };
    // The switch happens at the second partition's start, not at the first one's end: block 63, in
    // the gap between them, is still off.
    EXPECT_EQ(state({{0, 9, 5}, {64, 99, 5}}, 63), 0);
    EXPECT_EQ(state({{0, 9, 5}, {64, 99, 5}}, 64), 15);
    EXPECT_EQ(state({{0, 9, 5}}, 4095), 0);
}

TEST(VisteonUbi, AUbiPartitionLosesItsLastBlocksOnTheSocketThatIsShortOfThem)
{
    const SchemeJob job(RowOf(276)
                            .With(PartitionSettings({{0, 3, 1}, {4, 6, 3}, {7, 9, 1}}, {}, 256))
                            .Selecting({{0, 7}})
                            .WithBadBlocks({{}, {4, 6}}),
                        PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:0 4:4 5:5 6:6 7:7");
    // Partition 4 to 6 needs three blocks, but only 5 is good on socket 1. Image block 4 goes
    // there, 5 and 6 are dropped, and the socket still passes. The console counts this socket as 3
    // and shows the dropped block as ffffffff.
    EXPECT_EQ(job.Placement(1), "0:0 5:4 7:7");
    EXPECT_THAT(
        job.Console(),
        HasSubstr(
            "m_dwPad[3]=ff8\nPassCCCCC\nPassCCCCC\nm_dwPad[0]=0\nPassCCCCC\nm_MTD1_StartBLK=4\n"));
    EXPECT_THAT(job.Console(), HasSubstr("m_dwBlockMap[3][5]=ffffffff\n"));
}

TEST(VisteonUbi, WithoutAnMtd1StartNoPartitionHasABudget)
{
    BareRow job(RowOf(276).Without("MTD1 Start block"));
    job.Scan({{{1, 2, 3}, {}, {}, {}}});
    EXPECT_EQ(job.FailedSockets(), 0);
    // An empty page means nothing is written: socket 0 has no good block left for image block 1
    // and yet does not fail. Page 64 below is one past the block's last page.
    EXPECT_THAT(job.PagesFor(1, 0), ElementsAre(IsEmpty(), SizeIs(2112), _, _));
    EXPECT_THAT(ErrorOf([&] { job.PagesFor(1, 64); }), IsError(40));
}

TEST(GenericMpf, SelectsThePartitionsDataInAnyOrderWhateverTheJobHadSelected)
{
    SchemeJob job(
        RowOf(116).With(PartitionSettings({{4000, 4095, 96}, {}, {0, 99, 90}, {200, 199, 0}})),
        POWER_UP_ONLY);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    // Each partition contributes its length from its start, not its whole range, so 0 to 99 with
    // length 90 gives 0 to 89. The two entries without length add nothing.
    EXPECT_EQ(job.Selected(), "0-89 4000-4095");
    EXPECT_THAT(job.firmware.event_log,
                Contains(StartsWith("Generic Multiple Partition was built on ")));
}

TEST(NfcMpf, ABlockWithBothMarksIsBadAndGetsZeros)
{
    SchemeSite site(RowOf(129).WithBadBlocks({}));
    // Columns 2048 and 2048 + 53 match entries 0 and 53 of scheme 129's mark table. Block 10 has
    // only the first and stays good.
    LoadMarks(site, 0, {10, 0}, {2048});
    LoadMarks(site, 0, {11, 0}, {2048, 2048 + 53});
    site.RunJob({Operation::Program});
    EXPECT_TRUE(site.At(0, 11).IsAll(0, 0, 2112));
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(11));
}

} // namespace
