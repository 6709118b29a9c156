// FlashFX block maps for the OMAP, the Marvell controller and the TI boot device.
#include "tests/module/schemes/ffs/FlashFxDriver.h"
#include "tests/module/schemes/ffs/Trial.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

constexpr uint32_t OMAP = 212;
constexpr uint32_t MARVELL = 142;
constexpr uint32_t TI = 141;
constexpr uint32_t BMP_BLOCK = 4000;

TEST(FlashFxOmap, ClearsOneSpareByteOfTheMapPages)
{
    for (const auto& [device, cleared] : {std::pair{TestDevice::FullSize(), 3}, {WIDE_BUS, 2}}) {
        PageBytes expected = Trial(RowOf(76).On(device), {{{7}}}).Page(0, BMP_BLOCK + 1).Bytes();
        expected[2048 + cleared] = 0x00;
        EXPECT_EQ(Trial(RowOf(OMAP).On(device), {{{7}}}).Page(0, BMP_BLOCK + 1).Bytes(), expected);
    }
}

TEST(FlashFxOmap, OnChipEccStartsBehindTheBootBlocks)
{
    const struct {
        SchemeRow row;
        int first_on;
    } cases[] = {{RowOf(OMAP).Without("OMAP ECC Block Cnt"), 4},
                 {RowOf(OMAP), 2},
                 {RowOf(OMAP).With({{"OMAP ECC Block Cnt", -1}}), 0}};
    for (const auto& [row, first_on] : cases) {
        const Trial trial(row);
        for (const int block : {0, 1, 2, 3, 4, 4001})
            EXPECT_EQ(trial.scheme->QueryExpOnChipECCState(block), block < first_on ? 0 : 15);
    }
}

TEST(FlashFxOmap, ReportsWhereTheTargetKeepsItsCode)
{
    EXPECT_THAT(Trial(RowOf(OMAP).With({{"ECC store from", 51}})).firmware.event_log,
                Contains("OMAP ECC result store from #51 byte of spare area, 0 based.\n"));
    EXPECT_THAT(
        Trial(RowOf(OMAP).With({{"ECC store from", 52}})).firmware.event_log,
        IsSupersetOf({"WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n",
                      "OMAP ECC result store from #2 byte of spare area, 0 based.\n"}));
}

TEST(FlashFxMarvell, FillsTheMapInOnePassFromTheTop)
{
    const struct {
        BlockList bad, pair, listed_as_bad;
        uint32_t replacement;
    } parts[] = {
        {{1}, {4094, 4095}, {}, 4093},
        {{1, 4095}, {4093, 4094}, {4095}, 4092},
        {{1, 4094}, {4092, 4093}, {4094, 4095}, 4091},
        {{1, 4050, 4092, 4093}, {4094, 4095}, {4092, 4093}, 4091},
    };
    const SchemeJob job(
        RowOf(MARVELL).WithBadBlocks({parts[0].bad, parts[1].bad, parts[2].bad, parts[3].bad}),
        PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        const FlashFxDriver driver(job, socket);
        EXPECT_EQ(driver.copy_blocks, parts[socket].pair);
        EXPECT_EQ(driver.listed_as_bmp, parts[socket].pair);
        EXPECT_EQ(driver.listed_as_bad, parts[socket].listed_as_bad);
        EXPECT_EQ(driver.BlockOf(1), parts[socket].replacement);
        EXPECT_TRUE(job.Holds(socket, driver.BlockOf(1), 1));
    }
}

// The controller codes the even and the odd data lines apart, and interleaves the two codes.
PageBytes MarvellCode(const PageBytes& low_byte_first)
{
    const reference::BitStream bits = reference::LsbFirst(low_byte_first);
    PageBytes code(6);
    for (const uint32_t odd : {0, 1}) {
        PageBytes stream(256);
        for (uint32_t bit = 0; bit < 2048; ++bit)
            stream[bit / 8] |= bits[2 * bit + odd] << bit % 8;
        const reference::BitStream parities = reference::MsbFirst(
            reference::Hamming(stream, "0 0 LP15,13..1 CP5,3..1 LP14,12..0 CP4,2..0"));
        for (uint32_t m = 0; m < 22; ++m)
            code[m / 4] |= parities[23 - m] << (2 * m + odd) % 8;
    }
    return code;
}

// 120 more bad blocks bring entries into sector 1.
TEST(FlashFxMarvell, EachSectorOfAMapPageHasTheControllersCode)
{
    for (const uint32_t bus_width : {8, 16}) {
        const Trial trial(RowOf(MARVELL).On({.blocks = 8192, .bus_width = bus_width}),
                          {{BlockRun(300, 123)}});
        const StoredPage stored = trial.Page(0, 8000);
        const StoredPage page = bus_width == 16 ? stored.Swapped() : stored;
        EXPECT_TRUE(page.IsAll(0xFF, 2048, 40));
        for (uint32_t sector = 0; sector < 4; ++sector)
            EXPECT_EQ(page.Bytes(2088 + 6 * sector, 6), MarvellCode(page.Bytes(512 * sector, 512)));
    }
}

// Blocks 250 to 255 are reserved, and each bad one at 254 or 252 wastes the good one above it.
TEST(FlashFxMarvell, NeverReachesBelowTheReserve)
{
    ExpectVerdicts(RowOf(MARVELL, "small_x16"),
                   {{{252, 254}},
                    {{1, 2, 254}},
                    {{1, 252, 254}, "Reserved block array too small, need:3 blocks on DUT2 \n"},
                    {{250, 252, 254}, "Reserved block array too small, need:3 blocks on DUT2 \n"}});
    ExpectRefusals({{RowOf(MARVELL).On(SMALL_PAGES), 552}});
}

SchemeRow TiDefaults()
{
    SchemeRow row = RowOf(TI);
    row.settings.clear();
    return row;
}

TEST(TiXLoader, BootImagesSkipAndTheFileSystemReplaces)
{
    const SchemeJob job(RowOf(TI), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Placement(0), "0:0 1:1 4:4 5:5 8:8 9:9 4094:* 4095:*");
    // Bad block 3, in padding that image 1 does not reach, must not hide bad block 5.
    EXPECT_EQ(job.Placement(2), "0:0 1:1 4:4 6:5 8:8 4092:9 4093:* 4094:*");
    EXPECT_EQ(job.Placement(3), "0:0 3:1 4:4 7:5 8:8 9:9 4092:* 4093:*");
}

TEST(TiXLoader, TheMapCountsFromTheFileSystemsFirstBlock)
{
    Trial trial(TiDefaults(), {{{10, 166, 168}}});
    EXPECT_EQ(trial.Selected(), "0-51 53-108 165-4095");
    EXPECT_EQ(trial.scheme->NumBlocksProgGet(), 4018u);
    EXPECT_EQ(trial.Translate(51), (SocketBlocks{52, 51, 51, 51}));
    EXPECT_EQ(trial.Translate(166), (SocketBlocks{4093, 166, 166, 166}));
    EXPECT_EQ(trial.Page(0, 4016).Hex(8, 44),
              "FF 0E 00 00 00 80 00 00 FF 0E 00 00 00 80 00 08 FF FF 5C 80 5C 80 FF FF "
              "FF FF FF 7F FF FF FF 7F 01 00 00 00 03 00 00 80 FF FF FF FF");
}

TEST(TiXLoader, AnImageThatWouldLeaveItsPartitionFailsThePart)
{
    constexpr const char* IMAGE_1 =
        "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n";
    constexpr const char* IMAGE_2 =
        "There are too many bad blocks in Image 2 on the device need:2 blocks of padding on DUT3 \n";
    ExpectVerdicts(RowOf(TI),
                   {{{2, 3, 4}, IMAGE_1}, {{6, 7, 8}, IMAGE_2}, {{4, 5}}, {{4, 5, 6}, IMAGE_2}});
    const SchemeRow moved_up = RowOf(TI).With({{"TI Parition: 1st Image Start Block", 2},
                                               {"TI Partition: 1st Image Code Size (blocks)", 1},
                                               {"TI Partition: 2nd Image Start Block", 5},
                                               {"TI Partition: 2nd Image Code Size (blocks)", 1}});
    ExpectVerdicts(moved_up, {{{2}}, {{1}, IMAGE_1}});
    ExpectVerdicts(moved_up, {{{1}}}, /*left_out*/ {1});
}

TEST(TiXLoader, PartitionsOutOfOrderAreRefused)
{
    const auto with = [](const char* name, uint32_t value) {
        return Refusal{TiDefaults().With({{name, value}}), 553,
                       "Image 1 followed by 2 then File System"};
    };
    ExpectRefusals(
        {with("TI Parition: 1st Image Start Block", 53),
         with("TI Partition: 1st Image Code Size (blocks)", 54),
         with("TI Partition: 2nd Image Code Size (blocks)", 0xFFFFFFFF),
         with("TI Partition: FS Image Start Block", 53),
         with("TI Partition: FS Image Start Block", 4017),
         {TiDefaults().With({{"BB: max allowed", 1}}), 553, "RBA area exceeds device size."}});
}

} // namespace
