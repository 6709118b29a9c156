// What every scheme inherits, seen through the skip scheme.
#include "tests/support/BareScheme.h"
#include "tests/support/Errors.h"

#include <numeric>

namespace {

using site::FailureReport;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The skip scheme's number, as Build takes it and as the setting "Bad block handling type" holds
// it.
constexpr uint32_t SKIP = 1;

// The blocks from first on, without a gap: BlockRun(100, 80) is 100 to 179.
std::vector<uint32_t> BlockRun(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> blocks(count);
    std::iota(blocks.begin(), blocks.end(), first);
    return blocks;
}

TEST(BaseRules, FailOnlyTheSocketThatBreaksOne)
{
    // The required area is blocks 10 to 14, so 10 and 14 test its two ends and 9 and 15 lie just
    // outside. Blocks 0 and 12 break two rules at once, but only the one about block 0 is
    // reported.
    const struct {
        std::vector<uint32_t> bad;
        const char* line;
    } cases[] = {
        {BlockRun(100, 80), nullptr},
        {BlockRun(100, 90), "To many bad blocks on Skt1, need:82 blocks"},
        {{0, 12}, "Block 0 is bad on Skt1"},
        {{10}, "Bad block in Required good block area on Skt1"},
        {{14}, "Bad block in Required good block area on Skt1"},
        {{9, 15}, nullptr},
    };
    BareScheme bare(TestDevice::FullSize());
    bare.firmware.settings = {{"Required good block area: Start block", 10},
                              {"Required good block area: Number of blocks", 5}};
    bare.Build(SKIP);

    for (const auto& [bad, line] : cases) {
        SCOPED_TRACE(testing::PrintToString(bad));
        // One scheme serves all the cases, so what the previous one logged and reported has to go
        // before the exact comparisons below.
        bare.firmware.event_log.clear();
        bare.firmware.failures.clear();
        EXPECT_FALSE(bare.Scan({{{}, {}, {}, bad}}));
        EXPECT_EQ(bare.scheme->HasFailed(3), line != nullptr);
        // Block 4015 is the last of the 4016 that the scheme offers, and each bad block below it
        // moves it up by one. The shift stops at 80, so that even with 90 bad blocks it lands on
        // 4095, the device's last.
        EXPECT_EQ(bare.Translate(4015)[3], 4015 + std::min<size_t>(bad.size(), 80));
        if (line == nullptr) {
            EXPECT_THAT(bare.firmware.failures, IsEmpty());
            continue;
        }
        EXPECT_THAT(bare.firmware.event_log, ElementsAre(line));
        // Socket 3 is bit 3 of the mask, 8, and is called Skt1 in the log, which numbers the
        // sockets the other way round.
        EXPECT_THAT(bare.firmware.failures,
                    ElementsAre(FailureReport{AlgorithmTypes::READ, 8, 0, 1}));
    }
}

TEST(BaseRules, TellWhenNoSocketIsLeft)
{
    BareScheme bare;
    bare.Build(SKIP);
    // Scan answers true only when no socket is left to go on with. Failure belongs to one scan:
    // the clean one after it brings all the sockets back.
    EXPECT_TRUE(bare.Scan({{{0}, {0}, {0}, {0}}}));
    EXPECT_TRUE(bare.scheme->NoSocketLeft());
    EXPECT_FALSE(bare.Scan());
    EXPECT_FALSE(bare.scheme->NoSocketLeft());
}

TEST(BaseRules, TheRequiredAreaMustLieInTheDevice)
{
    // From block 10, 22 blocks would just fill the device's 32, so 23 is the first size too many.
    // The largest size would wrap in 32 bits, 10 + 0xFFFFFFFF giving 9, and must be refused all
    // the same.
    for (const uint32_t size : {23u, 0xFFFFFFFFu}) {
        BareScheme bare({.blocks = 32});
        bare.firmware.settings = {{"Required good block area: Start block", 10},
                                  {"Required good block area: Number of blocks", size}};
        EXPECT_THAT(ErrorOf([&] { bare.Build(SKIP); }),
                    IsError(553, "NeededGoodBlock area exceeds device size."));
    }
}

TEST(Bookkeeping, NeedsInitializeFirst)
{
    BareScheme bare;
    bare.firmware.settings = {{"Bad block handling type", SKIP}, {"Spare area", 6}};
    // Constructed directly and not through Build, so that the scheme can be called before it is
    // initialised.
    bare.scheme = BadBlockMgr::Construct(&bare.params, nullptr);
    EXPECT_THAT(ErrorOf([&] { bare.scheme->NewDevicesNotify(); }), IsError(32, "not intialized"));
    EXPECT_THAT(ErrorOf([&] { bare.scheme->ReportBadBlock(1, 1); }), IsError(32, "not intialized"));

    bare.scheme->Initialize();
    // An unknown spare area setting is only logged; the scheme remains usable, as the scan below
    // shows.
    EXPECT_EQ(bare.firmware.event_log.back(), "Spare Area settings = unkonw option");
    bare.Scan({{{}, {5, 9}, {}, {}}});
    uint32_t* blocks = nullptr;
    ASSERT_EQ(bare.scheme->GetBadBlockTable(1, &blocks), 2u);
    // Reads one entry past the two that were found: the list goes on with a zero. The pointer
    // leads into the scheme's own list, so there is nothing to free.
    EXPECT_THAT(std::vector(blocks, blocks + 3), ElementsAre(5, 9, 0));
    EXPECT_THAT(ErrorOf([&] { bare.scheme->GetBadBlockTable(4, &blocks); }), IsError(32));
}

TEST(Bookkeeping, SummarisesEachSocketInLinesThatFitTheLog)
{
    // A limit of 11 leaves room for 12 entries, so of the 14 bad blocks 1000 to 1011 are listed,
    // while the count still tells all 14.
    BareScheme bare({.blocks = 4096, .max_bad = 11});
    bare.Build(0);
    bare.Scan({{BlockRun(1000, 14), {3, 17}, {}, {}}});
    bare.TakeOut(3);
    bare.firmware.event_log.clear();
    bare.scheme->PostBadBlockInfo();
    EXPECT_THAT(
        bare.firmware.event_log,
        ElementsAre(
            "Skt4 bad blocks= <14> found(only 12 listed) 1000, 1001, 1002, 1003, 1004, 1005, 1006,",
            " 1007, 1008, 1009, 1010, 1011,", "Skt3 bad blocks= < 2> 3, 17,",
            "Skt2 bad blocks= < 0>", "Skt1 bad blocks= <disabled> "));
}

TEST(PageData, ComesOnlyFromInsideTheWindow)
{
    BareScheme bare({.blocks = 8, .pages_per_block = 2, .main_bytes = 512, .spare_bytes = 16});
    BadBlockMgr& scheme = bare.Build(SKIP);
    std::vector<uint8_t> bytes(4 * 528);
    // The window holds four pages of 528 bytes and starts two pages into the image, at block 1, so
    // it covers blocks 1 and 2. Its end pointer is the last byte itself, not the one after.
    ImagePageInfo window = {&bytes.front(), &bytes.back(), 2 * 528};
    const auto error_for = [&](uint32_t block, uint32_t page) {
        return ErrorOf([&] { scheme.ImagePage(block, page, window); });
    };

    EXPECT_EQ(scheme.ImagePage(1, 0, window).data(), &bytes[0]);
    // Block 2, page 1 is the image's page 5, and so the window's page 3.
    EXPECT_EQ(scheme.ImagePage(2, 1, window).data(), &bytes[3 * 528]);
    EXPECT_THAT(error_for(0, 1), IsError(40));
    EXPECT_THAT(error_for(3, 0), IsError(40));
    // Page 2 of block 1 would fall inside the window, as page 0 of block 2, but a block has only
    // two pages.
    EXPECT_THAT(error_for(1, 2), IsError(40));
    // With one byte less the last page is no longer whole, and a part of a page is not given out.
    --window.end_data_p;
    EXPECT_THAT(error_for(2, 1), IsError(40));

    // The window now starts exactly at block 4, so it is the scheme's size that refuses the page
    // and not the window.
    window.beg_offset = 8 * 528;
    EXPECT_THAT(error_for(4, 0), IsError(40)) << "beyond the scheme's four blocks";
}

TEST(SkipRule, CountsFromItsStartAndSparesAnInactiveSocket)
{
    BareScheme bare({.blocks = 32});
    BadBlockMgr& scheme = bare.Build(SKIP);
    bare.Scan({{{3, 4}, {}, {}, {}}});
    // The last argument is where counting starts. From 0, block 3 passes both bad blocks and
    // becomes 5. From 4, bad block 3 is not counted and block 3 stays, while block 4 is itself bad
    // and moves to 5.
    EXPECT_EQ(scheme.SkipBadBlocks(0, 3, 0), 5u);
    EXPECT_EQ(scheme.SkipBadBlocks(0, 3, 4), 3u);
    EXPECT_EQ(scheme.SkipBadBlocks(0, 4, 4), 5u);

    SocketBlocks phys = {};
    // Two bad blocks push 30 to 32, one past the device's last block.
    EXPECT_THAT(ErrorOf([&] { scheme.BlockNumTranslate_Skip(30, phys.data(), 0); }), IsError(40));
    bare.TakeOut(0);
    scheme.BlockNumTranslate_Skip(30, phys.data(), 0);
    // A socket taken out still gets its number, 32, but no longer raises the error. Translate,
    // below, refuses the block even so.
    EXPECT_THAT(phys, ElementsAre(32, 30, 30, 30));
    EXPECT_THAT(ErrorOf([&] { bare.Translate(30); }), IsError(40));
}

TEST(ByteOrder, SwapsUnitsOfTheWidthAsked)
{
    BareScheme bare({.bus_width = 16});
    BadBlockMgr& scheme = bare.Build(SKIP);
    uint8_t bytes[] = {1, 2, 3, 4};
    uint8_t copy[4] = {};

    // A width of 8 has nothing to swap and only copies. With neither a copy nor a width, the call
    // further down swaps in place by the 16 bits of the bus.
    scheme.BBMgr_SwapEndian(bytes, 4, copy, 8);
    EXPECT_THAT(copy, ElementsAre(1, 2, 3, 4));
    scheme.BBMgr_SwapEndian(bytes, 4, copy, 32);
    EXPECT_THAT(copy, ElementsAre(4, 3, 2, 1));
    scheme.BBMgr_SwapEndian(bytes, 4);
    EXPECT_THAT(bytes, ElementsAre(2, 1, 4, 3));

    EXPECT_THAT(ErrorOf([&] { scheme.BBMgr_SwapEndian(nullptr); }),
                IsError(553, "wrong parameters 1\n"));
    // Three bytes are not a whole number of 16-bit units.
    EXPECT_THAT(ErrorOf([&] { scheme.BBMgr_SwapEndian(bytes, 3); }),
                IsError(553, "wrong parameters A\n"));
    EXPECT_THAT(ErrorOf([&] { scheme.BBMgr_SwapEndian(bytes, 3, copy, 24); }),
                IsError(553, "wrong parameters 2\n"));
}

TEST(ByteOrder, WordsReadBackBecomePageBytesOnAnyProcessor)
{
    BareScheme bare;
    BadBlockMgr& scheme = bare.Build(SKIP);
    const uint16_t words[] = {0x11AA, 0x22BB};
    uint8_t bytes[4] = {};

    // The count is in words. With no width given each word yields its low byte alone, so two words
    // fill two bytes and leave the rest at 0. At 16 bits each yields two, high byte first.
    scheme.BBTable_Flexmemcpy(bytes, words, 2);
    EXPECT_THAT(bytes, ElementsAre(0xAA, 0xBB, 0, 0));
    scheme.BBTable_Flexmemcpy(bytes, words, 2, 16);
    EXPECT_THAT(bytes, ElementsAre(0x11, 0xAA, 0x22, 0xBB));
    EXPECT_THAT(ErrorOf([&] { scheme.BBTable_Flexmemcpy(bytes, words, 1, 32); }),
                IsError(553, "BBTable_Flexmemcpy Error\n"));
}

TEST(ImageSize, IsHeldAgainstTheDeviceTheDieAndTheScheme)
{
    constexpr uint32_t IMAGE = 64 * 2112;
    // A limit of 0 for the device or the die is not checked. The whole image is held against the
    // device and the die's image against the die's area. With a die area set, it is that area
    // which must fit the scheme: the last case reports 500 bytes, not the 400 of the die's image.
    const struct {
        uint32_t device, die_area, die_image, maximum;
        const char* message;
    } cases[] = {
        {0, 0, 0, IMAGE, nullptr},
        {0, 0, 0, IMAGE - 1, "available size (135168 bytes provided, 135167 bytes max)"},
        {IMAGE, 500, 500, 500, nullptr},
        {1000, 500, 500, 500, "on the devic (135168 bytes provided, 1000 bytes max)"},
        {IMAGE, 500, 501, 500, "on the Die (501 bytes provided, 500 bytes max)"},
        {IMAGE, 500, 400, 499, "of the BadBlockScheme (500 bytes provided, 499 bytes max)"},
    };
    for (const auto& test : cases) {
        BareScheme bare;
        bare.image->Fill({0, 0});
        bare.params.dev_area_size = test.device;
        // The areas start at different places other than 0, so that only end less start gives the
        // sizes in the table.
        bare.params.die_area_start = 100;
        bare.params.die_area_end = 100 + test.die_area;
        bare.params.die_img_start = 200;
        bare.params.die_img_end = 200 + test.die_image;
        // Builds the scheme anew at each call, after the parameters above are set.
        const auto check = [&] { return bare.Build(SKIP).UserDataSizeCheck(test.maximum); };
        if (test.message == nullptr)
            EXPECT_EQ(check(), IMAGE);
        else
            EXPECT_THAT(ErrorOf(check), IsError(41, HasSubstr(test.message)));
    }
}

} // namespace
