// The V310 scheme, read as the target's boot ROM and file system would.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/mtk_icera/V310Image.h"
#include "tests/support/BareScheme.h"
#include "tests/support/ReferenceCodes.h"

#include <algorithm>
#include <numeric>

namespace {

using namespace testing;

// Programs an image that carries its own map and checks that code, tables and file system blocks
// end up where the map and each part's bad blocks put them. V310Parts runs whole jobs on a
// flawless and a flawed part and compares stored sectors with patched image pages. BareV310 drives
// the scheme alone, for limits and broken maps: the map is changed first, then comes Build, which
// refuses a bad map, then Scan, which fails parts short of blocks, and after that pages can be
// read.
constexpr uint32_t V310 = 232;
constexpr uint32_t PAGES = 8;
constexpr uint32_t NONE = 0xFFFFFFFF;
constexpr const char* DETECTION = "bad block detection";
constexpr const char* FILE_ERROR = "IM File Error.\n";

const TestDevice SMALL = {.blocks = 128, .pages_per_block = PAGES, .max_bad = 30};

// One in the way of each boot and code rule, two data blocks, two of the reserve, and the top.
const BlockList BAD = {1, 12, 16, 21, 61, 62, 65, 68, 127};

using Change = std::function<void(V310Image&)>;

// Takes a function that alters the default map before it goes into the image. The fill comes
// first, so that the map's own pages stay on top of it.
struct BareV310 : BareScheme {
    explicit BareV310(const Change& change, const TestDevice& device = SMALL) : BareScheme(device)
    {
        V310Image map;
        change(map);
        image->Fill({1, 14});
        map.Put(*image, device);
    }

    // Takes an image block, not a device block, and answers for the first socket.
    StoredPage Page(uint32_t block, uint32_t page) const
    {
        return StoredPage(PagesFor(block, page)[0]);
    }
};

// Socket 0 has a flawless part, socket 1 the BAD one.
class V310Parts : public TestWithParam<std::pair<uint32_t, uint32_t>> {
protected:
    using Words = std::map<uint32_t, std::vector<uint32_t>>; // by offset

    const uint32_t main = GetParam().first;
    const TestDevice device = {.blocks = 128,
                               .pages_per_block = PAGES,
                               .main_bytes = main,
                               .spare_bytes = main / 32,
                               .bus_width = GetParam().second,
                               .max_bad = 30};
    SchemeSite site{V310Image().Row(device).WithBadBlocks({{}, BAD})};

    // The image's spare areas are not blank, but for the indicator.
    void Program()
    {
        // Bytes counting up from 0x41 follow the two indicator bytes in image blocks 1 to 27, so
        // that Holds notices a spare byte that was lost or moved.
        PageBytes spare(device.spare_bytes - 2);
        std::iota(spare.begin(), spare.end(), 0x41);
        for (uint32_t page = PAGES; page < 28 * PAGES; ++page)
            site.image->Put(page / PAGES, page % PAGES, main + 2, spare);
        ASSERT_EQ(site.RunJob(PROGRAM_AND_VERIFY).Passed(), ALL_SOCKETS);
    }

    PageBytes InByteOrder(const PageBytes& bytes) const
    {
        return device.bus_width == 16 ? StoredPage(bytes).Swapped().Bytes() : bytes;
    }

    // Patches are little-endian words by byte offset; at() throws if one runs past the page.
    PageBytes ImagePage(uint32_t block, uint32_t page, const Words& patches = {}) const
    {
        PageBytes bytes = InByteOrder(site.image->Page(block, page));
        for (const auto& [offset, words] : patches) {
            for (size_t i = 0; i < 4 * words.size(); ++i)
                bytes.at(offset + i) = static_cast<uint8_t>(words[i / 4] >> 8 * (i % 4));
        }
        return bytes;
    }

    // Whether the part's sectors hold a page; with new parity, or with every byte as it is.
    AssertionResult Holds(uint32_t socket, uint32_t block, uint32_t page, const PageBytes& expected,
                          bool new_parity) const
    {
        // The part stores sectors of 512 data and 16 spare bytes, while the image keeps all data
        // ahead of the spare area, so each wanted sector is put together from two places.
        const StoredPage stored(InByteOrder(site.PageOf(socket, block, page)));
        for (uint32_t k = 0; k < main / 512; ++k) {
            const PageBytes sector = stored.Bytes(528 * k, 528);
            PageBytes wanted = StoredPage(expected).Bytes(512 * k, 512);
            std::ranges::copy(StoredPage(expected).Bytes(main + 16 * k, 16),
                              std::back_inserter(wanted));
            if (new_parity) {
                // The codeword has 4212 bits: 520 bytes, then 52 parity bits in bytes 520 to 525
                // and the low half of 526. Once proved right, the parity is copied into the wanted
                // sector, so that the comparison below covers only the other bits.
                if (!reference::IsBchCodeword(reference::LsbFirst(sector), 4212, 0x201B, 4))
                    return AssertionFailure() << "bad parity in sector " << k;
                std::copy_n(&sector[520], 6, &wanted[520]);
                wanted[526] = (wanted[526] & 0xF0) | (sector[526] & 0x0F);
            }
            if (const auto at = std::ranges::mismatch(sector, wanted).in1; at != sector.end())
                return AssertionFailure() << "sector " << k << " byte " << at - sector.begin();
        }
        return AssertionSuccess();
    }

    // As "device block:image block", by the last page, which no rule patches.
    std::string Placement(uint32_t socket) const
    {
        std::string text;
        for (const uint32_t block : BlocksWithData(site.Part(socket))) {
            // A block that matches no image block, such as the one with the remark, does not show
            // in the text.
            for (uint32_t held = 1; held <= 27; ++held) {
                if (Holds(socket, block, PAGES - 1, ImagePage(held, PAGES - 1), false))
                    text += std::to_string(block) + ':' + std::to_string(held) + ' ';
            }
        }
        return text;
    }
};

TEST_P(V310Parts, BlocksFollowTheControlListAndTheRegionTables)
{
    Program();
    EXPECT_EQ(site.Selected(), "0-5 8-14 17-21 23-27 98-99");
    EXPECT_EQ(Placement(0), "0:1 1:2 2:3 11:4 12:5 15:9 16:10 17:8 20:11 21:12 22:13 24:14 "
                            "60:18 61:19 62:20 63:21 68:17 80:24 81:25 82:26 83:27 88:23 ");
    // Bad blocks in the region at 60 are replaced from 64 to 69, even ones by even and odd ones by
    // odd: 62 goes to 64, and 61 to 67 because 65 is bad. The map block comes from the other end,
    // at 68 on the flawless part and at 66 here.
    EXPECT_EQ(Placement(1), "0:1 2:2 3:3 13:5 14:4 17:9 18:10 19:8 22:11 23:12 24:13 26:14 "
                            "60:18 63:21 64:20 66:17 67:19 80:24 81:25 82:26 83:27 88:23 ");

    PageBytes remark(device.PageBytes(), 0xFF);
    std::ranges::copy(std::string("REMARKED BLOCK"), remark.begin());
    remark[512] = 0x34;
    remark[513] = 0x12;
    EXPECT_EQ(InByteOrder(site.PageOf(0, 127, 0)), remark);
    // The remark goes to the last good block, which is 126 where 127 is bad.
    EXPECT_EQ(InByteOrder(site.PageOf(1, 126, 0)), remark);
    EXPECT_TRUE(site.At(1, 126, 1).IsErased());
}

TEST_P(V310Parts, ControlPagesAnnounceEachPartsOwnPositions)
{
    Program();
    const auto expect_patched = [&](uint32_t socket, uint32_t block, uint32_t image_block,
                                    uint32_t page, const Words& words) {
        EXPECT_TRUE(Holds(socket, block, page, ImagePage(image_block, page, words), true))
            << "image block " << image_block << " page " << page;
    };
    // These are page numbers, eight to a block. Image block 3 is at 2 on the flawless part and at
    // 3 on the other, hence 16 and 24; 40 and 48 stand for positions 5 and 6 in the same way.
    expect_patched(0, 0, 1, 1, {{12, {16, 40}}, {28, {16, 40}}});
    expect_patched(1, 0, 1, 1, {{12, {24, 48}}, {28, {24, 48}}});
    expect_patched(1, 14, 4, 0, {{64, {6}}});
    // Areas are given by first and last page: positions 10 to 14 become 80 and 14 * 8 + 7 = 119.
    expect_patched(1, 14, 4, 2, {{20, {5, 6, 9}}, {52, {80, 119}}, {68, {120, 143}}});

    // The word at 268 is the 32-bit sum of the 67 words before it, so it can only be worked out
    // after the positions are patched.
    Words space = {{8, {10, 13, 14, 15, 17, 17}}, {128, {18, 18, 20, 20}}, {268, {0}}};
    for (uint32_t at = 0; at < 268; at += 4)
        space[268][0] += StoredPage(ImagePage(4, 3, space)).Le32(at);
    expect_patched(1, 14, 4, 3, space);

    // The last entry is the position of the next image's first block.
    expect_patched(1, 19, 8, 0, {{0, {11, 12, 16}}});
    // Positions are not device block numbers: image block 11 has position 16 in the table above
    // but is at device block 22.
    expect_patched(1, 22, 11, 1, {{0, {17, 18}}});

    // Pages without a patch keep the image's spare bytes, old parity included.
    EXPECT_TRUE(Holds(1, 0, 0, ImagePage(1, 0), false));
    EXPECT_TRUE(Holds(1, 14, 1, ImagePage(4, 1), false));
    EXPECT_TRUE(Holds(1, 19, 1, ImagePage(8, 1), false));
    EXPECT_TRUE(Holds(1, 22, 0, ImagePage(11, 0), false));
}

TEST_P(V310Parts, OnlyARegionWithReplacementsGetsItsMappingTablePatched)
{
    Program();
    // The first page past one table of MAP_BYTES. Blocks 61 and 62 were replaced on the second
    // part, so its map block is patched on both sides of that border. The first part, and the
    // region whose map block is at 88, have no bad block and must keep their pages as they are.
    const uint32_t last = V310Image::MAP_BYTES / main;
    EXPECT_TRUE(Holds(1, 66, 0, ImagePage(17, 0, {{2, {2 << 16 | 3}}}), true));
    EXPECT_TRUE(Holds(1, 66, last, ImagePage(17, last, {{48, {4 << 16 | 3}}}), true));
    EXPECT_TRUE(Holds(1, 66, last + 1, ImagePage(17, last + 1), false));
    EXPECT_TRUE(Holds(0, 68, 0, ImagePage(17, 0), false));
    EXPECT_TRUE(Holds(1, 88, 0, ImagePage(23, 0), false));
}

TEST_P(V310Parts, AProgrammedPartIsKnownByItsRemarkBlockAndMayNotMixWithFreshOnes)
{
    site.firmware.settings[DETECTION] = 2;
    site.firmware.settings["MTK: Rmark pattern BI"] = 0x1A5C3;
    Program();
    EXPECT_EQ(StoredPage(InByteOrder(site.PageOf(0, 127, 0))).Le16(512), 0xA5C3u);

    site.firmware.event_log.clear();
    EXPECT_EQ(site.RunJob(POWER_UP_ONLY).Passed(), ALL_SOCKETS);
    EXPECT_THAT(site.EventLog(), Not(HasSubstr("BBMARK_DEFAULT")));
    EXPECT_THAT(site.BadBlocksListed(0), IsEmpty());
    EXPECT_EQ(site.BadBlocksListed(1), BAD);

    // The fresh part is the one that passes; the three programmed ones are turned away, as bits 0,
    // 1 and 3 of the failure report.
    site.Insert(2, device.Part());
    EXPECT_EQ(site.RunJob(POWER_UP_ONLY).Passed(), 0b0100);
    EXPECT_THAT(site.firmware.event_log, Contains("BYTE 11 will to disable re-program ones\n"));
    EXPECT_THAT(site.firmware.failures,
                Contains(site::FailureReport{AlgorithmTypes::PROGRAM, 0b1011, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(PagesAndBuses, V310Parts,
                         Values(std::pair{2048, 8}, std::pair{2048, 16}, std::pair{512, 8}));

TEST(MtkV310, APartShortOfBlocksFailsOnceAndAlone)
{
    // In the third case 60 and 62 need 66 and 68 once 64 is bad, which leaves nothing for the map
    // block. In the fourth, three blocks have to go into 15 to 19, where only 18 and 19 are good.
    const std::pair<BlockList, const char*> cases[] = {
        {BlockRun(15, 17), "Not enough blocks on SKT 3 \n"},    // the control list ends
        {{61, 65, 67, 69}, "Not enough blocks on SKT 3 \n"},    // the reserve of group 1
        {{60, 62, 64}, "Not enough blocks on SKT 3 \n"},        // none left for the map block
        {{15, 16, 17}, "would overwrite the data in block 20"}, // an image outgrows its area
        {{11, 12, 13}, "would overwrite the data in block 15"}, // and so does the CBR
    };
    for (const auto& [bad_blocks, line] : cases) {
        BareV310 bare([](V310Image&) {});
        bare.Build(V310);
        EXPECT_FALSE(bare.Scan({{{}, bad_blocks, {}, {}}}));
        EXPECT_EQ(bare.FailedSockets(), 0b0010);
        EXPECT_THAT(bare.firmware.failures, SizeIs(1));
        EXPECT_THAT(bare.firmware.event_log.back(), HasSubstr(line));
    }
}

TEST(MtkV310, TheSpacePageListsTwentyImagesInTwoBanks)
{
    BareV310 bare([](V310Image& map) {
        map.boot = {{1, 1, 0, 2}};
        map.images = {{4, 2}};
        for (uint32_t i = 1; i <= 21; ++i)
            map.images.push_back({5 + i, 1});
    });
    bare.Build(V310);
    EXPECT_FALSE(bare.Scan());

    // The area of boot entry 0 counts from its image block: the CBR is at 3, image i at 4 + i.
    EXPECT_EQ(bare.Page(1, 1).Hex(12, 8), "00 00 00 00 18 00 00 00");
    // Each image takes three words. The first bank starts at 8 and holds ten, so the tenth begins
    // at 116 with position 14. The second starts at 144 with 15, and image 20 ends it at 260;
    // image 21 is left out and the word at 264 stays.
    const StoredPage space = bare.Page(4, 3);
    EXPECT_EQ(space.Le32(116), 14u);
    EXPECT_TRUE(space.IsAll(0xFF, 128, 16));
    EXPECT_EQ(space.Le32(144), 15u);
    EXPECT_EQ(space.Le32(260), 24u);
    EXPECT_EQ(space.Le32(264), StoredPage(bare.image->Page(4, 3)).Le32(264));
    EXPECT_THAT(bare.Translate(3), Each(127));
}

TEST(MtkV310, ALongMappingTableRunsOnToTheEndOfThePart)
{
    BareV310 bare(
        [](V310Image& map) {
            map.images = {{4, 4}, {126, 130, 0x01}};
            map.control_list = BlockRun(0, 200);
        },
        {.blocks = 256, .pages_per_block = PAGES, .main_bytes = 512, .spare_bytes = 16});
    bare.Build(V310);
    bare.Scan();
    // Entry i, counted from zero, gives position 9 + i + 1. Entry 127 ends the first page with
    // 137, entry 128 is the last block of the image, and the next one stays blank as no image
    // follows.
    EXPECT_EQ(bare.Page(126, 0).Le32(508), 9u + 128);
    EXPECT_EQ(bare.Page(126, 1).Le32(0), 9u + 129);
    EXPECT_EQ(bare.Page(126, 1).Le32(4), NONE);
}

TEST(MtkV310, ALongRemarkStopsShortOfTheIndicator)
{
    BareV310 bare([](V310Image&) {});
    bare.firmware.settings["MTK: Rmark pattern"] = std::string(3000, 'x');
    bare.Build(V310);
    bare.Scan();
    // The text is cut at 512 bytes because the indicator stands at 512 and 513.
    EXPECT_EQ(bare.Page(0, 0).Hex(510, 6), "78 78 34 12 FF FF");
}

TEST(MtkV310, APatchOutsideTheMappingTableIsAFaultOfTheImage)
{
    BareV310 bare([](V310Image& map) { map.regions[16].mapping_table_size = 8; });
    bare.Build(V310);
    // Flawless parts need no patch, so the short table does no harm until block 60 is bad.
    EXPECT_FALSE(bare.Scan());
    EXPECT_THAT(ErrorOf([&] { bare.Scan({{{60}, {}, {}, {}}}); }), IsError(553, FILE_ERROR));
}

TEST(MtkV310, RefusesDataInImageBlocksThatNoPassReaches)
{
    // Both blocks belong to the image at 96 to 99, but 98 = 128 - 30 is the first of the top
    // max_bad blocks, and data there is refused.
    for (const uint32_t with_data : {97, 98}) {
        BareV310 bare([](V310Image& map) { map.images[4] = {96, 4, 0x80}; });
        bare.image->Fill({with_data, with_data});
        EXPECT_EQ(ErrorOf([&] { bare.Build(V310); }).has_value(), with_data == 128 - 30);
    }
}

TEST(MtkV310, RefusesAnImageMapThatCannotBeTrusted)
{
    const char* const UNSUPPORTED = "IM File is not supported";
    const char* const OTHER_DEVICE = "IM File is unmatch with device";
    const char* const NO_CBR = "Invalid mImage[0] blocks";
    const auto header = [](uint32_t word, uint32_t value) -> Change {
        return [=](V310Image& map) { map.header_changes[word] = value; };
    };
    // One image is kept, so that a refusal comes from the number of entries and not from a missing
    // CBR.
    const auto empty_entries = [](auto table, uint32_t count) -> Change {
        return [=](V310Image& map) {
            map.images.resize(1);
            (map.*table).resize(count);
        };
    };
    using Map = V310Image&;
    // A null message stands for a map that must still build: 102 boot entries and 126 images are
    // accepted, and one more of either is refused. Block 128 is the first past the end of the
    // device.
    const std::pair<Change, const char*> cases[] = {
        {header(2, 0x108), UNSUPPORTED},
        {header(3, 3 << 16 | 0x400), UNSUPPORTED},
        {header(3, 2 << 16 | 0x500), UNSUPPORTED},
        {header(4, 2), UNSUPPORTED},
        {header(0, 16 << 16 | 512), OTHER_DEVICE},
        {header(0, 128 << 16 | 2048), OTHER_DEVICE},
        {header(2, 16), OTHER_DEVICE},
        {header(8, NONE), "Invalid parameter for GetImageData.\n"},
        {header(9, 2052), FILE_ERROR},
        {[](Map map) { map.boot.clear(); }, FILE_ERROR},
        {[](Map map) { map.boot[0].start = 0; }, "DummyBlk shouldn't be programmed!"},
        {[](Map map) { map.boot[1].count = NONE; }, FILE_ERROR},
        {[](Map map) { map.boot[1].area = NONE; }, FILE_ERROR},
        {[](Map map) { map.control_list.clear(); }, FILE_ERROR},
        {[](Map map) { map.control_list.push_back(128); }, FILE_ERROR},
        {[](Map map) { map.images = {map.images.back()}; }, NO_CBR},
        {[](Map map) { map.cbr_blocks = 0; }, NO_CBR},
        {[](Map map) { map.cbr_blocks = 0x80000001; }, FILE_ERROR},
        {[](Map map) { map.images[1].attributes = 0x80; }, "B-Image is not the last code image"},
        {[](Map map) { map.images[4].attributes = 0; }, "U-Image is not the last code image"},
        {[](Map map) { map.images[5].count = 11; }, FILE_ERROR},
        {[](Map map) { map.regions[22].groups = 0; }, FILE_ERROR},
        {[](Map map) { map.regions[22].head_blocks = NONE - 4; }, FILE_ERROR},
        {[](Map map) { map.regions[22].table[9] = 128 << 8; }, FILE_ERROR},
        {empty_entries(&V310Image::boot, 102), nullptr},
        {empty_entries(&V310Image::boot, 103), FILE_ERROR},
        {empty_entries(&V310Image::images, 126), nullptr},
        {empty_entries(&V310Image::images, 127), FILE_ERROR},
    };
    for (int number = 0; const auto& [change, message] : cases) {
        SCOPED_TRACE(number++);
        BareV310 bare(change);
        const auto error = ErrorOf([&] { bare.Build(V310); });
        EXPECT_THAT(error, message ? IsError(553, message) : ErrorMatcher(Eq(std::nullopt)));
    }

    BareV310 cut_short([](V310Image&) {});
    cut_short.firmware.faults.image_read_limit = 47;
    EXPECT_THAT(ErrorOf([&] { cut_short.Build(V310); }), IsError(553, "Size unmatch.\n"));
}

} // namespace
