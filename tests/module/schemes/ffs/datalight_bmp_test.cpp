// FlashFX Pro 3.0 and 4.1: jobs whose parts are then read as the target reads them.
#include "tests/module/schemes/ffs/FlashFxDriver.h"
#include "tests/module/schemes/ffs/Trial.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

constexpr uint32_t FLASHFX_30 = 76;
constexpr uint32_t FLASHFX_41 = 210;
// 16 + 6 + 2 bits make three bytes for each sector of 512. With the parities inverted, an erased
// sector's code is FF FF FF, the same as spare bytes that nothing has written.
constexpr const char* CODE_LAYOUT = "~LP15..0 ~CP5..0 1 1";

// Flawless parts of 256 blocks, of which 250 to 255 are reserved. Image blocks 0 to 3 hold data.
SchemeRow Small(uint32_t id = FLASHFX_30, uint32_t bus_width = 8)
{
    SchemeRow row = RowOf(FLASHFX_30, "small").WithBadBlocks({});
    row.id = id;
    row.device.bus_width = bus_width;
    row.device.max_bad = 1; // only the reserve counts
    return row;
}

// Looks up each image block through the map on the part, so a wrong entry and a misplaced block
// both fail.
void ExpectTargetFindsImage(const SchemeSite& job, uint32_t socket)
{
    const FlashFxDriver driver(job, socket);
    for (uint32_t block = 0; block <= 3; ++block)
        EXPECT_TRUE(job.Holds(socket, driver.BlockOf(block), block)) << "socket index " << socket;
}

TEST(FlashFx30, WritesTheMapOfAFullSizePartAndDropsTheImagesReservedBlocks)
{
    SchemeRow row = RowOf(FLASHFX_30).WithBadBlocks({{}, {1, 3, 4095}});
    row.filled = {{0, 3}, {4000, 4001}, {4088, 4095}};
    const SchemeJob job(row);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);

    // Block 4095 is bad, so the pair moves down to 4093 and 4094. The replacements follow below it
    // in the order of the bad blocks: 4092 for 1, 4091 for 3. The image's data from block 4000 up
    // appears nowhere.
    EXPECT_EQ(job.Placement(1), "0:0 2:2 4091:3 4092:1 4093:* 4094:*");
    // The map starts at byte 32 with the top block's entry and goes down: 7FFFFFFE for the bad
    // 4095, 7FFFFFFF twice for the pair, then 80000001 for 4092 and 80000003 for 4091. These five
    // entries end at byte 52.
    EXPECT_EQ(job.At(1, 4093).Hex(0, 52),
              "DB C0 95 77 7A 5C F7 2C A0 0F 00 80 11 80 00 00 "
              "A0 0F 00 80 11 80 00 08 FF FF 60 80 60 80 FF FF "
              "FE FF FF 7F FF FF FF 7F FF FF FF 7F 01 00 00 80 03 00 00 80");
    EXPECT_TRUE(job.At(1, 4093).IsAll(0xFF, 52, 2112 - 52));
    EXPECT_TRUE(job.At(1, 4093, 1).IsErased());
    // 4000 user blocks of 64 pages of 2112 bytes, spare area included.
    EXPECT_THAT(job.firmware.event_log, IsSupersetOf({"Max user data size = 540672000 bytes",
                                                      "RBA area bad blocks - Skt:1 Index:0"}));
}

TEST(FlashFx30, EachPartGetsItsOwnPairAndReplacements)
{
    // Socket index 1 uses up the reserve: below the pair, 253 to 250 go to its four bad blocks in
    // ascending order. On index 2 the bad 253 is passed over, so block 1 gets 252.
    const struct {
        BlockList pair, bad_reserved;
        std::map<uint32_t, uint32_t> replacements;
    } expected[] = {
        {{254, 255}, {}, {}},
        {{254, 255}, {}, {{2, 253}, {3, 252}, {7, 251}, {249, 250}}},
        {{254, 255}, {250, 253}, {{1, 252}, {3, 251}}},
        // A good block that is left above the pair still serves as a replacement.
        {{252, 253}, {254}, {{1, 255}, {2, 251}}},
    };
    const SchemeJob job(Small().WithBadBlocks({{}, {2, 3, 7, 249}, {1, 3, 250, 253}, {1, 2, 254}}));
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);

    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        const FlashFxDriver driver(job, socket);
        EXPECT_EQ(driver.copy_blocks, expected[socket].pair);
        EXPECT_EQ(driver.listed_as_bmp, expected[socket].pair);
        EXPECT_EQ(driver.listed_as_bad, expected[socket].bad_reserved);
        EXPECT_EQ(driver.replacements, expected[socket].replacements);
        ExpectTargetFindsImage(job, socket);
    }
}

TEST(FlashFx30, APartThatTheReserveCannotServeFailsAlone)
{
    // Six reserved blocks less the pair leave room for four, so five bad blocks are one too many.
    const struct {
        BlockList bad;
        const char* line;
    } parts[] = {
        {BlockRun(1, 5), "Reserved block array too small, need:5 blocks on DUT3 \n"},
        {BlockRun(1, 8), "To many bad blocks on Skt2, need:8 blocks"},
        // No two adjacent good blocks; then only the lowest two, which the search does not reach.
        {{251, 253, 255}, "Reserved block array too small, need:3 blocks on DUT3 \n"},
        {{252, 254}, "Reserved block array too small, need:2 blocks on DUT3 \n"},
    };
    for (const auto& [bad, line] : parts) {
        const SchemeJob job(Small().WithBadBlocks({{}, {}, bad, {2}}));
        ASSERT_EQ(job.Passed(), 0b1011) << job.Result();
        EXPECT_THAT(job.firmware.event_log, Contains(line));
        EXPECT_THAT(job.firmware.failures,
                    Each(site::FailureReport{AlgorithmTypes::READ, 0b0100, 0, 1}));
        EXPECT_EQ(job.Placement(2), "");
        ExpectTargetFindsImage(job, 3);
    }
}

TEST(FlashFx30, TheJobEndsWhenTheReserveServesNoPart)
{
    const SchemeJob job(Small().WithBadBlocks(BadBlockPatterns(4, BlockRun(1, 5))));
    EXPECT_THAT(job.Error(),
                IsError(553, "unexpected number or position of bad blocks see eventlog"));
}

TEST(FlashFx30, ASmallPageHoldsTheMapOf118BadBlocks)
{
    // A page of 512 bytes has (512 - 32) / 4 = 120 entries. Two go to the pair, which leaves 118
    // for replacements, from 5117 for block 1 down to 5000 for block 118.
    const SchemeJob job(
        Small().On({5120, 32, 512, 16}).WithBadBlocks({BlockRun(1, 119), BlockRun(1, 118)}));
    EXPECT_EQ(job.Passed(), 0b1110);
    EXPECT_THAT(job.firmware.event_log,
                Contains("Map table is too small for 119 blocks on DUT1 \n"));
    EXPECT_EQ(FlashFxDriver(job, 1).BlockOf(118), 5000u);
}

// Blocks 8000 to 8191 are reserved, and the map ends with block 8072.
TEST(FlashFx30, AReserveLargerThanTheMapServesUntilABlockNeedsAnEntryBeyondIt)
{
    // The last entry, 119, belongs to 8191 - 119 = 8072, so that block can still be listed as bad.
    // Block 8071 has no entry, and its part fails.
    const SchemeJob job(Small().On({8192, 32, 512, 16}).WithBadBlocks({{}, {2, 8072}, {8071}}),
                        PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), 0b1011);
    EXPECT_THAT(job.firmware.event_log, Contains("Map table is too small for 1 blocks on DUT3 \n"));
    EXPECT_THAT(FlashFxDriver(job, 1).listed_as_bad, ElementsAre(8072));
    ExpectTargetFindsImage(job, 1);
}

TEST(FlashFx30, AReserveOfTwoBlocksHoldsThePairWithoutListingIt)
{
    // Blocks 84 and 85 are the whole reserve. The pair takes both, so the part with bad block 3
    // gets no replacement and fails.
    const SchemeJob job(Small().On({86, 16}).Selecting({{0, 3}}).WithBadBlocks({{3}}));
    EXPECT_EQ(job.Passed(), 0b1110);

    const FlashFxDriver driver(job, 1);
    EXPECT_THAT(driver.copy_blocks, ElementsAre(84, 85));
    EXPECT_THAT(driver.listed_as_bmp, IsEmpty());
}

TEST(FlashFx30, TheHeaderDescribesTheGeometry)
{
    // Bytes 22 and 23 are the page size, low byte first: 00 02 is 512 and 00 08 is 2048.
    const struct {
        TestDevice device;
        const char* sizes_and_reserve;
    } geometries[] = {
        {{256, 32, 512, 16}, "00 40 00 02 FF FF 06 80"},    // 16 KB has no code
        {{256, 16, 2048, 64}, "0F 80 00 08 FF FF 06 80"},   // 32 KB
        {{300, 128, 4096, 128}, "13 00 00 08 FF FF 07 00"}, // 512 KB; the page size stays 2048
    };
    for (const auto& [device, expected] : geometries) {
        const SchemeJob job(Small().On(device).Selecting({{0, 0}}));
        EXPECT_EQ(job.At(0, device.blocks - 1).Hex(20, 8), expected);
    }
}

TEST(FlashFx30, AShorterImageLosesItsOwnLastBlocksAndTheReserveStaysAtTheTop)
{
    // The image gives up its last six blocks, as many as the device reserves, so only 0 to 3 are
    // placed. The pair and the replacement still come from the top of the 256 device blocks.
    SchemeRow row = Small().On(WithImageOf(10, Small().device)).WithBadBlocks({{3}});
    row.blocks = row.filled = {{0, 9}};
    const SchemeJob job(row);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:0 1:1 2:2 253:3 254:* 255:*");
}

TEST(FlashFx30, ReadFollowsTheReplacements)
{
    // Block 2 is bad on all four parts, so its page comes back right only if the read goes to the
    // replacement.
    const SchemeJob job(Small().WithBadBlocks(BadBlockPatterns(4, {2})),
                        {Operation::Program, Operation::Read});
    PageBytes page(job.device.PageBytes());
    job.ReadBack().Read(job.image->OffsetOf(2, 3), page);
    EXPECT_EQ(page, job.image->Page(2, 3));
}

TEST(FlashFx30, OnASixteenBitBusTheMapIsSwappedWhateverTheFirmwareDoes)
{
    for (const bool firmware_swaps : {false, true}) {
        SchemeSite job(Small(FLASHFX_30, 16).WithBadBlocks({{3}}));
        job.firmware.byte_swap = firmware_swaps;
        ASSERT_EQ(job.RunJob().Passed(), ALL_SOCKETS);
        // The part holds the same swapped bytes under both settings: DB C0 as C0 DB, and at byte
        // 40 the entry 03 00 00 80 for block 3 as 00 03 80 00.
        EXPECT_EQ(job.At(0, 254).Hex(0, 12), "C0 DB 77 95 5C 7A 2C F7 00 FA 80 00");
        EXPECT_EQ(job.At(0, 254).Hex(36, 8), "FF FF 7F FF 00 03 80 00");
    }
}

TEST(FlashFx30, OnASixteenBitBusEitherOfTwoLowBytesKeepsABlockGood)
{
    SchemeRow row = Small(FLASHFX_30, 16).With({{"Check BB Marker In DataFile", 0}});
    // Bytes 1 and 5 of the spare area decide. Block 1 has FF in byte 5 alone and block 3 in byte 1
    // alone, and both stay good. Block 2 has 00 in these two and FF in the other four, so it is
    // the one listed.
    row.image = [](TestImage& image) {
        image.Put(1, 0, 2048, PageBytes{0x00, 0x00, 0x00, 0x00, 0x00, 0xFF});
        image.Put(2, 0, 2048, PageBytes{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00});
        image.Put(3, 0, 2048, PageBytes{0x00, 0xFF, 0x00, 0x00, 0x00, 0x00});
    };
    SchemeJob job(row);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);

    job.RunJob(POWER_UP_ONLY);
    EXPECT_THAT(job.BadBlocksListed(0), ElementsAre(2));
}

TEST(FlashFx30, AGeometryWithoutASoundReserveIsRefused)
{
    // Five image blocks are fewer than the six in reserve, and 85 device blocks are one short of
    // the 86 on which the pair still fits.
    const struct {
        TestDevice device;
        const char* message;
    } cases[] = {
        {WithImageOf(257, {256}), "Image blks exceed device blks"},
        {WithImageOf(5, {256}), "RBA area exceeds device size."},
        {{85}, "RBA area exceeds device size."},
    };
    for (const auto& [device, message] : cases) {
        const auto error = InitializeError(Small(FLASHFX_41).On(device).Selecting({{0, 0}}));
        ASSERT_THAT(error, IsError(553, message));
        EXPECT_THAT(site::ToString(*error), HasSubstr("at BBMgr_Datalight_v3:"));
    }
}

// What a FlashFX 4.1 target expects in the spare area, after a job with these settings.
struct SpareLayout {
    Settings settings;
    std::optional<uint32_t> status;
    std::vector<std::vector<uint32_t>> code_positions; // by sector
    Matcher<std::string> event_log = _;
};

void ExpectSpareAreas(const SchemeRow& row, const SpareLayout& layout)
{
    const SchemeJob job(row.With(layout.settings));
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_THAT(job.EventLog(), layout.event_log);
    ExpectTargetFindsImage(job, 0);

    for (const StoredPage& page : FlashFxDriver(job, 0).pages) {
        PageBytes spare(row.device.spare_bytes, 0xFF);
        // The status goes in before the codes, so a code that covers its position wins. The whole
        // spare area is compared, so a byte that the layout does not name has to be FF.
        if (layout.status)
            spare[*layout.status] = 0x0F;
        for (uint32_t sector = 0; sector < layout.code_positions.size(); ++sector) {
            const auto code = reference::Hamming(page.Bytes(512 * sector, 512), CODE_LAYOUT);
            for (const uint32_t position : layout.code_positions[sector])
                std::ranges::copy(code, &spare[position]);
        }
        EXPECT_EQ(page.Bytes(row.device.main_bytes, row.device.spare_bytes), spare);
    }
}

TEST(FlashFx41, TheSettingsPlaceTheStatusByteAndTheCodes)
{
    const auto usual_lines =
        HasSubstr("Two copies of ECC result stored from #12 and #8 of spare area, 0 based.\n"
                  "Block Status is stored at #7th byte of spare area, 0 based. will be updated\n");
    // In a spare area of 64 bytes a code fits at 61 but not at 62, which falls back to 12, as -1
    // does to 8. The status byte stands just before the second copy, 7 for 8 and 19 for 20, unless
    // the hardware ECC or its own setting places it.
    const SpareLayout layouts[] = {
        {{}, 7, {{12, 8}}, usual_lines},
        {{{"ECC1 store from", 62}, {"ECC2 store from", -1}}, 7, {{12, 8}}, usual_lines},
        {{{"FlashFX: Header ECC", 0}}, {}, {}, usual_lines},
        {{{"Hardware ECC", 1}}, 3, {}, HasSubstr("HW ECC will be used for the header.\nBlock St")},
        {{{"Hardware ECC", 2}, {"Block Status Position", 63}}, 63, {{12, 8}}},
        {{{"Block Status Position", 64}}, {}, {{12, 8}}, Not(HasSubstr("Block Status"))},
        {{{"ECC1 store from", 61}, {"ECC2 store from", 20}}, 19, {{61, 20}, {23}, {26}, {29}}},
        {{{"ECC1 store from", 2}}, 7, {{2, 8}, {5, 11}}}, // sector 1's code covers the status
    };
    for (const SpareLayout& layout : layouts) {
        SCOPED_TRACE(&layout - layouts);
        ExpectSpareAreas(Small(FLASHFX_41).WithBadBlocks({{3, 255}}), layout);
    }
}

// The bad block's entry lies in sector 1, whose code is then not that of an erased sector.
TEST(FlashFx41, EachSectorGetsItsOwnCode)
{
    // Block 5255 has entry 5375 - 5255 = 120, at byte 32 + 4 * 120 = 512, the first of sector 1.
    // Each further sector's codes stand three bytes on: 24, 27, 30, 33.
    ExpectSpareAreas(Small(FLASHFX_41).On({5376, 16}).WithBadBlocks({{5255}}),
                     {{{"ECC1 store from", 24}}, 7, {{24, 8}, {27, 11}, {30, 14}, {33, 17}}});
}

TEST(FlashFx41, OnASixteenBitBusOnlyTheStatusByteCountsInProgrammedOrder)
{
    // FlashFxDriver swaps the byte pairs back, so the status programmed at 7 is found at 6, while
    // the codes keep their places at 12 and 8.
    ExpectSpareAreas(Small(FLASHFX_41, 16).WithBadBlocks({{3}}), {{}, 6, {{12, 8}}});
}

} // namespace
