// The Monahans schemes, read as the boot ROM reads them.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/ffs/FlashFxDriver.h"
#include "tests/support/BareScheme.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

// RowOf() finds the settings by these ids, so each needs its row in rows.cpp.
constexpr uint32_t PLAIN = 108;
constexpr uint32_t ATMEL = 201;
constexpr uint32_t INTERNAL = 230;
constexpr uint32_t INTERNAL_V2 = 233;
constexpr uint32_t BCH = 248;
constexpr uint32_t WITH_FLASHFX = 236;

constexpr const char* RESERVED = "MON: Number of Reserved blocks";
constexpr const char* NEXT = "MON: Next Block of Reserved Area";
constexpr const char* FORCE_FF = "MON: Force filling FF to reserved bad block tables";
constexpr const char* OMAP_BLOCKS = "OMAP ECC Block Cnt";
constexpr const char* BOOT_BLOCKS = "MONFX41_MIX: Monahans blocks";

struct Bare : BareScheme {
    Bare(uint32_t id, const Settings& changes, const TestDevice& device = TestDevice::FullSize())
        : BareScheme(device)
    {
        // The changes win over the row's settings, and both must be in place before Build() reads
        // them.
        firmware.settings = RowOf(id).settings | changes;
        error = ErrorOf([&] { Build(id); });
    }

    // Holds what Build() threw, or nothing if the scheme was built. Keeping it here lets a test
    // compare refusals without a throwing constructor.
    std::optional<ProgException> error;
};

// The table page for an image page of zeros, but for 01 at the start of sector 1 and a spare of 5A.
StoredPage TablePage(uint32_t id, const Settings& changes, uint32_t bus_width)
{
    Bare bare(id, changes, {.bus_width = bus_width});
    PageBytes page(2048, 0);
    // One set bit gives sector 1 a code that differs from that of the all-zero sector 2. Sector 0
    // is unsuited to this, as the table is written over its start.
    page[512] = 0x01;
    page.resize(2112, 0x5A);
    bare.image->Put(0, 63, 0, page);
    bare.Scan({{{5}}});
    return StoredPage(bare.PagesFor(0, 63)[0]);
}

TEST(Monahans, RelocatesBadBlocksAndListsThemInTheLastPageOfBlockZero)
{
    // The 16 reserved blocks are 4080 to 4095, so the selected block 4080 is not programmed.
    // Replacements are taken from the top down: in socket 1 block 5 goes to 4095 and 9 to 4094.
    const SchemeJob job(RowOf(PLAIN)
                            .With({{RESERVED, 16}})
                            .Selecting({{0, 0}, {5, 5}, {9, 9}, {4080, 4080}})
                            .WithBadBlocks({{}, {5, 9}, {5, 4095}}));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "0:0 5:5 9:9");
    EXPECT_EQ(job.Placement(1), "0:0 4094:9 4095:5");
    EXPECT_EQ(job.Placement(2), "0:0 9:9 4094:5");

    EXPECT_EQ(job.At(0, 0, 63).Hex(0, 5), "4E 52 00 00 FF");
    // After 4E 52 come the number of entries and then pairs of bad block and replacement, low byte
    // first: 05 00 FF 0F is 5 to 4095.
    EXPECT_EQ(job.At(1, 0, 63).Hex(0, 12), "4E 52 02 00 05 00 FF 0F 09 00 FE 0F");
    // Block 4095 is itself bad here, so it is skipped as a replacement and listed with FF FF in
    // place of one.
    EXPECT_EQ(job.At(2, 0, 63).Hex(0, 12), "4E 52 02 00 05 00 FE 0F FF 0F FF FF");
    // The table takes 4 + 16 * 4 = 68 bytes, one entry for each reserved block. Unused entries are
    // FF, and the image's data goes on behind them.
    EXPECT_TRUE(job.At(1, 0, 63).IsAll(0xFF, 12, 56));
    EXPECT_EQ(job.At(1, 0, 63).Bytes(68, 1980), StoredPage(job.image->Page(0, 63)).Bytes(68, 1980));
}

TEST(Monahans, CountsDownFromTheNextBlockThatTheJobNames)
{
    Bare bare(PLAIN, {{NEXT, 4000}});
    bare.Scan({{{5}, {5, 3999}}});
    // The named block is not used itself: 4000 makes 3999 the first replacement, and socket 1,
    // where that is bad, gets 3998. The three blocks at the top stay out of the selection all the
    // same.
    EXPECT_THAT(bare.Translate(5), ElementsAre(3999, 3998, 5, 5));
    EXPECT_EQ(bare.Selected(), "0-4092");
}

TEST(Monahans, LeavesRoomForLaterTablesOnRequest)
{
    for (const uint32_t force : {1, 2}) {
        Bare bare(PLAIN, {{FORCE_FF, force}});
        bare.Scan();
        for (const uint32_t page : {39, 40, 62, 63}) {
            // With 1, pages 40 and 62 of block 0 stay unwritten while their neighbours 39 and 63
            // are written. With 2 none of the four is left out, and block 1 is unaffected by
            // either value.
            EXPECT_EQ(bare.PagesFor(0, page)[3].empty(), force == 1 && (page == 40 || page == 62));
            EXPECT_FALSE(bare.PagesFor(1, page)[3].empty());
        }
    }
}

TEST(Monahans, StoresEachSectorsCodeInItsControllersOrder)
{
    // Each sector has six code bytes. A sector of zeros gives 00s in the first three rows but FFs
    // for ATMEL, whose codes are complemented. On 16 bits ATMEL's bytes change places in pairs, AA
    // A9 AB FF to A9 AA FF AB, unless the swap setting is on; on 8 bits that setting has no
    // effect.
    const struct {
        uint32_t id;
        Settings settings;
        uint32_t bus_width;
        const char* sectors_1_and_2;
    } cases[] = {
        {PLAIN, {}, 8, "55 55 15 00 00 00 00 00 00 00 00 00"},
        {PLAIN, {}, 16, "55 45 04 15 00 00 00 00 00 00 00 00"},
        {INTERNAL_V2, {}, 8, "55 55 15 00 00 00 00 00 00 00 00 00"},
        {ATMEL, {}, 8, "AA A9 AB FF FF FF FF FF FF FF FF FF"},
        {ATMEL, {{"ECC Byte Swap Enable", 1}}, 8, "AA A9 AB FF FF FF FF FF FF FF FF FF"},
        {ATMEL, {}, 16, "A9 AA FF AB FF FF FF FF FF FF FF FF"},
        {ATMEL, {{"ECC Byte Swap Enable", 1}}, 16, "AA A9 AB FF FF FF FF FF FF FF FF FF"},
    };
    for (const auto& [id, settings, bus_width, codes] : cases) {
        SCOPED_TRACE(testing::Message() << id << " on " << bus_width << " bits");
        const StoredPage page = TablePage(id, settings, bus_width);
        EXPECT_EQ(page.Hex(0, 2), bus_width == 8 ? "4E 52" : "52 4E");
        EXPECT_TRUE(page.IsAll(0x5A, 2048, 40));
        // The codes start at spare byte 40, so sector 1 has its six at 46 and sector 2 at 52.
        EXPECT_EQ(page.Hex(2048 + 46, 12), codes);
    }
}

TEST(Monahans, KeepsTheImagesSpareUnlessAskedForACode)
{
    for (const uint32_t id : {PLAIN, ATMEL, INTERNAL, INTERNAL_V2, BCH})
        EXPECT_TRUE(TablePage(id, {{"Spare area", 0}}, 8).IsAll(0x5A, 2048, 64)) << id;
}

TEST(Monahans, LeavesThePartsOwnCodeFieldsErased)
{
    for (const uint32_t id : {INTERNAL, INTERNAL_V2}) {
        // A count of 0 gives block 0 on-chip ECC in V2 as well. The part then writes the last 8 of
        // every 16 spare bytes itself, so the scheme must leave them FF.
        const StoredPage page = TablePage(id, {{OMAP_BLOCKS, 0}}, 8);
        for (uint32_t spare = 2048; spare < 2112; spare += 16)
            EXPECT_TRUE(page.IsAll(0x5A, spare, 8) && page.IsAll(0xFF, spare + 8, 8)) << id;
    }
}

TEST(Monahans, TheBootRomFindsABchCodeword)
{
    for (const StoredPage& page : {TablePage(BCH, {}, 8), TablePage(BCH, {}, 16).Swapped()}) {
        EXPECT_EQ(page.Hex(0, 8), "4E 52 01 00 05 00 1F 00");
        // 16880 bits are 2110 bytes: the main area, 32 spare bytes that keep the image's 5A, and
        // 30 bytes of code. The last two spare bytes lie outside the codeword.
        EXPECT_TRUE(reference::IsBchCodeword(reference::LsbFirst(page.Bytes()), 16880, 0x8003, 16));
        EXPECT_TRUE(page.IsAll(0x5A, 2048, 32) && page.IsAll(0x5A, 2110, 2));
    }
}

TEST(Monahans, SwitchesOnChipEccOnBehindTheBootBlocks)
{
    // The state has one bit per socket, so 15 is on for all four. A first block of 20 means off in
    // all the blocks tried, and 0 means on from the start. The FlashFX row has two boot blocks,
    // hence its 2.
    const struct {
        uint32_t id;
        Settings settings;
        int first_with_ecc;
    } cases[] = {
        {PLAIN, {}, 20},
        {INTERNAL, {}, 0},
        {INTERNAL_V2, {}, 1},
        {INTERNAL_V2, {{OMAP_BLOCKS, 10}}, 10},
        {INTERNAL_V2, {{OMAP_BLOCKS, -1}}, 0},
        {WITH_FLASHFX, {}, 2},
    };
    for (const auto& [id, settings, first] : cases) {
        Bare bare(id, settings);
        for (int block = 0; block < 20; ++block)
            ASSERT_EQ(bare.scheme->QueryExpOnChipECCState(block), block < first ? 0 : 15) << id;
    }
}

TEST(Monahans, RefusesOnlyWhatCannotBeProgrammed)
{
    const char* const LARGE_PAGES = "Only Large page devices supportted by this BBM now";
    const char* const BAD_NEXT = "the value of 'MON: Next Block of Reserved Area' is over range!";
    const TestDevice FULL = TestDevice::FullSize();
    // An empty device has 32 blocks, which is why 33 is out of range. With the row's three
    // reserved blocks, a next block of 3 still leaves room to count down and 2 does not. A table
    // of 510 entries takes 4 + 510 * 4 = 2044 bytes of the page. With 4093 boot blocks FlashFX has
    // none left below the reserved ones.
    const struct {
        uint32_t id;
        Settings settings;
        TestDevice device;
        const char* refusal;
    } cases[] = {
        {PLAIN, {{RESERVED, 510}}, FULL, nullptr},
        {PLAIN, {{RESERVED, 511}}, FULL, "No Enough space for the BB table\n"},
        {PLAIN,
         {{RESERVED, 33}},
         {},
         "the value of 'MON: Number of Reserved blocks' is over range!"},
        {PLAIN, {{NEXT, 3}}, {}, nullptr},
        {PLAIN, {{NEXT, 2}}, {}, BAD_NEXT},
        {PLAIN, {{NEXT, 33}}, {}, BAD_NEXT},
        {PLAIN, {}, {.main_bytes = 1024}, nullptr},
        {PLAIN, {}, {.main_bytes = 4096}, LARGE_PAGES},
        {PLAIN, {{"Spare area", 0}}, {.main_bytes = 4096}, nullptr},
        {BCH, {}, {.main_bytes = 1024}, LARGE_PAGES},
        {WITH_FLASHFX, {{BOOT_BLOCKS, 4093}}, FULL, "FlashFX area exceeds device size."},
        {WITH_FLASHFX,
         {},
         {.main_bytes = 4096},
         "Only 2048 page devices supportted by this BBM now"},
    };
    for (const auto& [id, settings, device, refusal] : cases) {
        const Bare bare(id, settings, device);
        if (refusal == nullptr)
            EXPECT_EQ(bare.error, std::nullopt);
        else
            EXPECT_THAT(bare.error, IsError(553, refusal));
    }
    // Bare can only add or replace settings, so a missing one is tested on the row itself.
    for (const uint32_t id : {PLAIN, WITH_FLASHFX}) {
        EXPECT_THAT(InitializeError(RowOf(id).Without(RESERVED)),
                    IsError(553, "Missed Special Feature 'MON: Number of Reserved blocks'"));
    }
}

TEST(MonahansWithFlashFX, EachOfTheTwoFindsItsOwnBlocks)
{
    const SchemeJob job(RowOf(WITH_FLASHFX).WithBadBlocks({{1, 3}}));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.At(0, 0, 63).Hex(0, 12), "4E 52 02 00 01 00 FF 0F 03 00 FE 0F");
    EXPECT_EQ(job.ImageBlockIn(0, 4095), 1u);
    // Block 3 is listed with 4094 as its replacement, but it lies in FlashFX's area, where FlashFX
    // finds a substitute itself. So nothing is written to 4094.
    EXPECT_TRUE(job.IsErased(0, 4094));

    const FlashFxDriver driver(job, 0, {2, 4092});
    // The driver counts blocks from the start of its own area, so 2 is added to get the device's
    // block.
    EXPECT_EQ(job.ImageBlockIn(0, 2 + driver.BlockOf(0)), 2u);
    EXPECT_EQ(job.ImageBlockIn(0, 2 + driver.BlockOf(1)), 3u);
    EXPECT_THAT(driver.pages, SizeIs(2));
    for (const StoredPage& page : driver.pages)
        EXPECT_EQ(page.Hex(2048, 8), "FF FF 8A 0C 13 0F BB BB");
}

// Block 1's replacement is block 4092, where FlashFX keeps a map page.
TEST(MonahansWithFlashFX, FailsAPartOnlyWhereAPoolThatWasMovedDownMeetsFlashFX)
{
    const SchemeRow row = RowOf(WITH_FLASHFX).WithBadBlocks({{}, {1}, {3}});
    // Only socket 1 fails. In socket 2 the bad block 3 is FlashFX's, so no boot data has to go to
    // 4092.
    EXPECT_EQ(SchemeJob(row.With({{NEXT, 4093}}), PROGRAM_AND_VERIFY).Passed(), 0b1101);
    // Counting down from 3 puts the replacements at 2 and below, but with just block 3 bad no boot
    // block needs one.
    EXPECT_EQ(SchemeJob(row.With({{NEXT, 3}}).WithBadBlocks({{3}}), PROGRAM_AND_VERIFY).Passed(),
              ALL_SOCKETS);
}

} // namespace
