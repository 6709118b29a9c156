// The WSP scheme's pool and its table blocks, read as the target's driver would.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"

#include <algorithm>

namespace {

using namespace testing;

constexpr uint32_t WSP = 148;
constexpr const char* TABLE_SIZE = "Bad Block Table Size";
constexpr const char* MASK_SIZE = "Bit Mask Table Size";

// User blocks 0 to 23, the pool 24 to 29.
const SchemeRow ROW = {.id = WSP,
                       .device = {.blocks = 32, .pages_per_block = 16},
                       .settings = {{TABLE_SIZE, 6}, {MASK_SIZE, 3}},
                       .blocks = {{0, 2}, {23, 29}},
                       .filled = {{0, 2}, {23, 31}},
                       .bad_blocks = {{}, {1, 9, 23, 24, 26, 31}}};

// For each 256 bytes: the parities of the bits whose index has a bit set, and has it clear.
void ExpectValidCodes(const StoredPage& page)
{
    for (uint32_t k = 0; k < 8; ++k) {
        uint32_t set = 0;
        uint32_t clear = 0;
        for (uint32_t bit = 0; bit < 2048; ++bit) {
            if (page.Byte(256 * k + bit / 8) >> bit % 8 & 1) {
                set ^= bit;
                clear ^= ~bit & 0x7FF;
            }
        }
        EXPECT_EQ(page.Le32(2048 + 16 * (k / 2) + 8 + 4 * (k % 2)), clear << 16 | set) << k;
    }
}

TEST(MtkWsp, ReplacesBadBlocksFromThePoolAndReadsThemBack)
{
    SchemeJob job(ROW.WithBadBlocks({{}, {}, {}, ROW.bad_blocks[1]}));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Selected(), "0-2 23 30-31");
    EXPECT_EQ(job.Placement(0), "0:0 1:1 2:2 23:23 30:30 31:31");
    EXPECT_EQ(job.Placement(3), "0:0 2:2 25:1 28:23 29:30 30:31");

    EXPECT_EQ(job.RunJob({Operation::Read}).Passed(), ALL_SOCKETS);
    const auto read = [&](uint32_t block) {
        return job.ReadBack().Bytes(job.image->OffsetOf(block), job.device.PageBytes());
    };
    EXPECT_EQ(read(1), job.image->Page(1, 0));
    EXPECT_EQ(read(25), job.image->Page(1, 0));
}

TEST(MtkWsp, BothTableBlocksTellTheReplacementsOnEitherBus)
{
    for (const uint32_t bus_width : {8, 16}) {
        SchemeRow row = ROW;
        row.device.bus_width = bus_width;
        const SchemeJob job(row, PROGRAM_AND_VERIFY);
        const auto in_order = [&](const PageBytes& bytes) {
            return bus_width == 16 ? StoredPage(bytes).Swapped() : StoredPage(bytes);
        };

        for (const uint32_t block : {29, 30}) {
            const auto expect_fields = [&](uint32_t number, uint32_t at, const PageBytes& fields) {
                PageBytes expected = in_order(job.image->Page(block + 1, number)).Bytes(0, 2056);
                std::ranges::copy(fields, expected.begin() + at);
                const StoredPage page = in_order(job.PageOf(1, block, number));
                EXPECT_EQ(page.Bytes(0, 2056), expected) << "page " << number;
                ExpectValidCodes(page);
            };
            expect_fields(0, 12, {29, 0});
            expect_fields(3, 0, {0xFD, 0xFD, 0x7F});
            expect_fields(4, 0, {1, 0, 9, 0, 23, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
            for (const uint32_t number : {1, 2, 5})
                EXPECT_EQ(job.PageOf(1, block, number), job.image->Page(block + 1, number));
        }
        EXPECT_EQ(in_order(job.PageOf(0, 31, 0)).Le16(12), 24u);
    }
}

TEST(MtkWsp, ALongTableRunsOnOverSmallPagesWhichGetNoCode)
{
    BareScheme bare({.blocks = 1024, .main_bytes = 512, .spare_bytes = 16});
    bare.firmware.settings = {{TABLE_SIZE, 259}, {MASK_SIZE, 128}};
    bare.image->Put(1023, 5, 0, PageBytes(512, 0x11));
    bare.Build(WSP);
    bare.Scan({{BlockRun(100, 258), {}, {}, {}}});

    const StoredPage second(bare.PagesFor(1023, 5)[0]);
    EXPECT_EQ(StoredPage(bare.PagesFor(1023, 4)[0]).Le16(510), 355u);
    EXPECT_EQ(second.Hex(0, 8), "64 01 65 01 FF FF 11 11");
    EXPECT_TRUE(second.IsAll(0xFF, 512, 16));
    EXPECT_THAT(ErrorOf([&] { bare.Translate(1024); }), IsError(40));
}

TEST(MtkWsp, FailsAPartWhoseBadUserBlockTheMaskCannotName)
{
    const SchemeJob job(ROW.With({{MASK_SIZE, 2}}).WithBadBlocks({{15}, {16}, {24}}),
                        POWER_UP_ONLY);
    EXPECT_EQ(job.Passed(), 0b1101);
}

TEST(MtkWsp, RefusesSizesThatThePartCannotHold)
{
    for (const uint32_t size : {30u, 31u, 0xFFFFFFFFu})
        EXPECT_THAT(InitializeError(ROW.With({{TABLE_SIZE, size}})),
                    IsError(553, "UBA start block is in RBA area."));
    EXPECT_THAT(InitializeError(ROW.With({{MASK_SIZE, 2049}})), IsError(553));
    EXPECT_THAT(InitializeError(ROW.Without(MASK_SIZE)),
                IsError(553, "Missing parameter: Bit Mask Table Size"));

    BareScheme bare;
    bare.firmware.settings = ROW.settings;
    --bare.params.img_blocks;
    EXPECT_THAT(ErrorOf([&] { bare.Build(WSP); }), IsError(553, HasSubstr("whole device")));
}

} // namespace
