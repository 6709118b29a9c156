// FlashFX Pro 3.3 and Tera: the "dBBM5.00" header, and where it says the blocks are.
#include "tests/module/schemes/ffs/Trial.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

constexpr uint32_t FLASHFX_33 = 206;
constexpr uint32_t BCM5892 = 208;
constexpr uint32_t TERA = 263;

void ExpectIntact(PageBytes header)
{
    const uint32_t stored = StoredPage(header).Le32(44);
    std::fill_n(&header[44], 4, 0);
    EXPECT_EQ(stored, ~reference::ReflectedCrc(header, 0xEDB88320, 0xFFFFFFFF));
}

TEST(FlashFx33, TheHeaderLiesInTheSecondHighestGoodBlockAndNamesTheReplacements)
{
    SchemeRow row = RowOf(FLASHFX_33)
                        .With({{"Serial Number", 0x11223344}})
                        .WithBadBlocks({{}, {1, 3, 4050, 4092, 4095}, {4000}});
    row.image = [](TestImage& image) { image.Put(4094, 0, 2047, PageBytes{0x00, 0xFF, 0x5A}); };
    SchemeJob job(row, PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Selected(), "0-3 4094");
    EXPECT_EQ(job.Placement(0), "0:0 1:1 2:2 3:3 4094:*");
    EXPECT_EQ(job.Placement(1), "0:0 2:2 4090:3 4091:1 4093:*");

    const StoredPage header = job.At(1, 4093);
    EXPECT_EQ(header.Text(0, 8), "dBBM5.00");
    EXPECT_EQ(header.Hex(8, 36), "44 33 22 11 0C 00 00 00 40 00 0B 00 62 00 00 00 9E 0F 00 00 "
                                 "62 00 00 00 01 00 00 00 FE 0F 00 00 00 00 00 00");
    EXPECT_EQ(header.Hex(48, 28), "FF 0F 00 00 FE 0F 00 10 FD 0F 00 10 FC 0F 00 00 "
                                  "01 00 00 00 03 00 00 00 FF FF FF FF");
    EXPECT_EQ(header.Le32(44 + 4 * 46), 4050u);
    EXPECT_EQ(header.Hex(2047, 3), "FF FF 5A");
    ExpectIntact(header.Bytes(0, 440));

    // The lowest reserved block is replaced like a user block.
    EXPECT_EQ(job.At(2, 4094).Hex(48, 12), "FF 0F 00 10 FE 0F 00 10 A0 0F 00 00");
}

TEST(FlashFx33, ALongHeaderGoesOnInTheNextPageWithItsBytePairsExchangedOnAWideBus)
{
    const Trial trial(RowOf(FLASHFX_33).With({{"BB: max allowed", 600}}).On(WIDE_BUS), {{{3500}}});
    PageBytes header = trial.Page(0, 4094, 0).Swapped().Bytes(0, 2048);
    const StoredPage second = trial.Page(0, 4094, 1).Swapped();
    std::ranges::copy(second.Bytes(0, 48 + 4 * 602 - 2048), std::back_inserter(header));
    ExpectIntact(header);
    EXPECT_EQ(StoredPage(header).Le32(24), 4096u - 602);
    EXPECT_EQ(StoredPage(header).Le32(44 + 4 * 596), 3500u);
    EXPECT_TRUE(second.IsAll(0xFF, 408, 2112 - 408));
}

TEST(FlashFx33, AShorterImageGivesUpItsLastBlockButOne)
{
    SchemeRow row = RowOf(FLASHFX_33).On(WithImageOf(2048, TestDevice::FullSize()));
    const SchemeJob job(row.Selecting({{0, 0}}), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Placement(0), "0:0 4094:*");
    EXPECT_THAT(job.EventLog(), HasSubstr("Please note the block#2046th within your data file"));
}

// Blocks 4092 to 4095 are reserved.
TEST(FlashFx33, APartThatNeedsABlockBelowTheReserveFailsAlone)
{
    for (const uint32_t id : {FLASHFX_33, TERA}) {
        ExpectVerdicts(RowOf(id).With({{"BB: max allowed", 4}}),
                       {{{1, 2}},
                        {{4094, 4095}},
                        {{1, 2, 3}, "Reserved block array too small, need:3 blocks on DUT2 \n"},
                        {{4093, 4094, 4095}, "FAILED to found m_HeaderPhyBlockNext at dut1"},
                        {{4092, 4093, 4094}, "FAILED to found m_HeaderPhyBlock at dut1"}});
    }
    ExpectVerdicts(RowOf(FLASHFX_33).With({{"BB: max allowed", 1}}),
                   {{{}}, {{1}, "Reserved block array too small, need:1 blocks on DUT2 \n"}});
}

// The header then has entries for blocks 4090 to 4095.
TEST(FlashFx33, TheTwoBlocksBelowTheReserveServeAJobThatLeavesThemOut)
{
    constexpr const char* TOO_SMALL = "Reserved block array too small, need:4 blocks on DUT2 \n";
    const SchemeRow row = RowOf(FLASHFX_33).With({{"BB: max allowed", 4}});
    ExpectVerdicts(row, {{{1, 2, 3}}, {{1, 2, 3, 4}, TOO_SMALL}}, /*left_out*/ {4091});
    ExpectVerdicts(row, {{{1, 2, 3, 4092}, TOO_SMALL}}, /*left_out*/ {4089, 4090, 4091});

    const SchemeJob job(row.Selecting({{0, 4}}).WithBadBlocks({{1, 2, 3, 4}}), PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:0 4091:3 4092:2 4093:1 4094:*");
    EXPECT_EQ(job.At(0, 4094).Hex(64, 8), "03 00 00 00 04 00 00 00");
}

TEST(FlashFx33, JobsWithoutRoomForTheHeaderOrItsCodesAreRefused)
{
    ExpectRefusals({
        {RowOf(FLASHFX_33).With({{"BB: max allowed", 4095}}), 553, "RBA area exceeds device size."},
        {RowOf(FLASHFX_33).On({4096, 16, 512, 16}).With({{"BB: max allowed", 2035}}), 553},
        {RowOf(FLASHFX_33).On(WithImageOf(1, TestDevice::FullSize())).Selecting({{0, 0}}), 553},
        {RowOf(BCM5892).With({{"ECC store from", 51}}), 553},
        {RowOf(TERA).With({{"ECC store from", 53}}), 545},
        {RowOf(TERA).Without("ECC store from"), 545,
         "<<ECC store from>> missed, check Database !!!"},
    });
    EXPECT_THAT(ErrorOf([] { Trial(RowOf(BCM5892).On(HUGE_PAGES)).Page(0, 4094); }),
                IsError(553, "Page size note supported yet!\n"));
    EXPECT_THAT(ErrorOf([] { Trial(RowOf(TERA).On(HUGE_PAGES)).Page(0, 4095); }), IsError(545));
}

void ExpectSectorCodes(const StoredPage& page, uint32_t main_bytes, uint32_t from)
{
    for (uint32_t sector = 0; sector < main_bytes / 512; ++sector) {
        PageBytes code = reference::Hamming(page.Bytes(512 * sector, 512),
                                            "~LP16,14..0 ~CP4,2..0 ~LP17,15..1 ~CP5,3..1");
        std::ranges::reverse(code);
        EXPECT_EQ(page.Bytes(main_bytes + from + 3 * sector, 3), code) << "sector " << sector;
    }
}

TEST(FlashFxBcm5892, TheSpareAreaHasTheSignatureAndTheCodes)
{
    const struct {
        TestDevice device;
        Settings settings;
        const char* start;
        uint32_t from, tag_bytes;
    } cases[] = {
        {TestDevice::FullSize(), {}, "FF 0F 42 64 D9 12 FF 5B", 32, 32},
        {TestDevice::FullSize(), {{"ECC store from", 52}}, "FF 0F 42 64 D9 12 FF 5B", 32, 32},
        {TestDevice::FullSize(), {{"ECC store from", 50}}, "FF 0F 42 64 D9 12 FF 5B", 50, 32},
        {WIDE_BUS, {{"ECC store from", 9}}, "FF 0F 42 64 D9 12 5B FF", 9, 32},
        {SMALL_PAGES, {}, "42 64 D9 12 0F FF FF 5B", 8, 8},
    };
    for (const auto& [device, settings, start, from, tag_bytes] : cases) {
        const uint32_t main = device.main_bytes;
        SchemeRow row = RowOf(BCM5892).On(device).With(settings).With({{"BB: max allowed", 200}});
        row.image = [&](TestImage& image) { image.Put(4094, 0, main + 7, PageBytes{0x5B}); };
        const StoredPage stored = Trial(row, {{{5, 3901}}}).Page(0, 4094);
        const StoredPage page = device.bus_width == 16 ? stored.Swapped() : stored;
        EXPECT_EQ(page.Text(0, 8), "dBBM5.00");
        EXPECT_EQ(page.Hex(main, 8), start);
        ExpectSectorCodes(page, main, from);

        const uint32_t tag_code_at = from + 3 * main / 512;
        PageBytes tag = page.Bytes(main, tag_bytes);
        tag.resize(512, 0xFF);
        std::fill_n(&tag[tag_code_at], 2, 0xFF);
        EXPECT_EQ(page.Bytes(main + tag_code_at, 2),
                  reference::Hamming(tag, "~LP9,7..1 ~CP5,3..1 ~LP8,6..0 ~CP4,2..0"));
    }
}

TEST(FlashFxTera, TheHeaderLiesInTheHighestGoodBlock)
{
    const Trial trial(RowOf(TERA), {{{7}, {4095}, {4094}}});
    EXPECT_EQ(trial.Translate(4095), (SocketBlocks{4095, 4094, 4095, 4095}));
    EXPECT_EQ(trial.Translate(7)[0], 4093u);
    for (uint32_t socket = 0; const uint32_t next : {4094, 4093, 4093}) {
        const StoredPage page = trial.Page(socket++, 4095);
        EXPECT_EQ(page.Le32(28), 82u);
        EXPECT_EQ(page.Le32(36), next);
        ExpectIntact(page.Bytes(0, 376));
    }
}

TEST(FlashFxTera, TheSpareAreaHasTheSignatureTheMarkerAndTheCodes)
{
    const struct {
        TestDevice device;
        const char* start;
        uint32_t from, marker;
    } cases[] = {
        {TestDevice::FullSize(), "FF 0F 42 64 D9 12 00", 52, 44},
        {WIDE_BUS, "FF 0F 42 64 D9 12 00", 32, 44},
        {SMALL_PAGES, "42 64 D9 12 0F FF 00", 8, 11},
    };
    for (const auto& [device, start, from, marker] : cases) {
        const uint32_t main = device.main_bytes;
        SchemeRow row = RowOf(TERA).On(device).With({{"ECC store from", from}});
        row.image = [&](TestImage& image) { image.Put(4095, 0, main, PageBytes(7)); };
        const StoredPage stored = Trial(row, {{{7}}}).Page(0, 4095);
        EXPECT_EQ(stored.Text(0, 8), "dBBM5.00");

        const StoredPage page = device.bus_width == 16 ? stored.Swapped() : stored;
        EXPECT_EQ(page.Hex(main, 7), start);
        EXPECT_EQ(page.Hex(main + marker, 2), "C2 C2");
        ExpectSectorCodes(page, main, from);
    }
}

} // namespace
