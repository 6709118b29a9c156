// The reserved pool and its relocation table.
#include "module/bbm/RelocationScheme.h"
#include "tests/support/BareScheme.h"
#include "tests/support/Errors.h"
#include "tests/support/ReferenceCodes.h"
#include "tests/support/StoredPage.h"

#include <algorithm>

namespace {

using namespace testing;

// SetUpPool has to be called before a scan, which Job does right after building. The code is
// computed over the page and written into the same page.
class Relocating : public RelocationScheme {
public:
    using RelocationScheme::Pool;
    using RelocationScheme::RelocationScheme;
    using RelocationScheme::SetUpPool;

private:
    void ProtectTablePage(Bytes page) override { PutBootRomEcc(page, page); }
    void ReportUnsupportedBus() override { ADD_FAILURE(); }
};

struct Job : BareScheme {
    explicit Job(const Relocating::Pool& pool, const TestDevice& device = TestDevice::FullSize())
        : BareScheme(device)
    {
        Build<Relocating>().SetUpPool(pool);
    }

    // The table is in the last page, 63, of block 0, one for each socket.
    StoredPage Table(uint32_t socket) const { return StoredPage(PagesFor(0, 63)[socket]); }
};

TEST(Relocation, CountsReplacementsDownPastBadPoolBlocks)
{
    // The pool is 4096 - 81 = 4015 to 4095, so blocks 0 to 4014 remain for the image.
    Job job({.blocks = 81, .end = 4096});
    EXPECT_FALSE(job.Scan({{{}, {10}, {10, 20, 4095}, {5, 9, 4094}}}));
    EXPECT_EQ(job.Selected(), "0-4014");
    EXPECT_EQ(job.scheme->NumBlocksReadGet(), 4015u);

    EXPECT_EQ(job.Translate(10), (SocketBlocks{10, 4095, 4094, 10}));
    EXPECT_EQ(job.Translate(9), (SocketBlocks{9, 9, 9, 4093}));
    EXPECT_EQ(job.Table(0).Hex(0, 6), "4E 52 00 00 FF FF");
    EXPECT_EQ(job.Table(1).Hex(0, 10), "4E 52 01 00 0A 00 FF 0F FF FF");
    // Signature, count 3, then pairs of bad block and replacement, low byte first: 10 to 0x0FFE =
    // 4094, 20 to 0x0FFD = 4093. Bad pool block 4095 is listed as its own replacement.
    EXPECT_EQ(job.Table(2).Hex(0, 16), "4E 52 03 00 0A 00 FE 0F 14 00 FD 0F FF 0F FF FF");
}

TEST(Relocation, CountsUpWhenAsked)
{
    Job job({.blocks = 81, .end = 4096, .upward_from = 4015});
    // On socket 2 block 6 takes 4015, 4016 is bad, and so block 7 gets 4017.
    job.Scan({{{7, 4015}, {7}, {6, 7, 4016}, {}}});
    EXPECT_EQ(job.Translate(7), (SocketBlocks{4016, 4015, 4017, 7}));
}

TEST(Relocation, TablePageKeepsTheImageBehindTheTableAndEndsInItsCode)
{
    Job job({.blocks = 16, .end = 4096});
    job.image->Fill({0, 0}).Put(0, 63, 2048, PageBytes(64, 0x5A));
    job.Scan({{{5}, {}, {}, {}}});

    const StoredPage page = job.Table(0);
    // One entry makes the table 4 + 4 = 8 bytes. The area up to byte 68 is erased, image data
    // follows to 2080, then 30 bytes of code to 2110, and the last two bytes are the image's
    // again.
    EXPECT_TRUE(page.IsAll(0xFF, 8, 60));
    EXPECT_EQ(page.Bytes(68, 2012), StoredPage(job.image->Page(0, 63)).Bytes(68, 2012));
    EXPECT_EQ(page.Hex(2110, 2), "5A 5A");
    constexpr uint32_t FIELD = 0x8003;
    // 16880 bits are the 2110 bytes of data and code together.
    EXPECT_TRUE(reference::IsBchCodeword(reference::LsbFirst(page.Bytes()), 16880, FIELD, 16));
    EXPECT_EQ(job.PagesFor(0, 62)[0], job.image->Page(0, 62));
}

TEST(Relocation, EachFieldIsOneWordOfAWideBus)
{
    Job job({.blocks = 16, .end = 4096}, {.blocks = 4096, .bus_width = 16});
    job.Scan({{{5}, {}, {}, {}}});
    // The same fields as on a narrow bus, high byte first: count 1, then block 5 to 0x0FFF = 4095.
    EXPECT_EQ(job.Table(0).Hex(0, 8), "52 4E 00 01 00 05 0F FF");

    // The code covers the data bytes as they are stored, but its own 30 bytes are stored swapped
    // in pairs, so only they are swapped back before the check.
    PageBytes codeword = job.Table(0).Bytes(0, 2080);
    const PageBytes code = job.Table(0).Swapped().Bytes(2080, 30);
    codeword.insert(codeword.end(), code.begin(), code.end());
    EXPECT_TRUE(reference::IsBchCodeword(reference::LsbFirst(codeword), 16880, 0x8003, 16));
}

TEST(Relocation, APartWithMoreBadBlocksThanThePoolFailsAloneAndHarmlessly)
{
    Job job({.blocks = 2, .end = 4096});
    job.image->Fill({0, 0});
    // Gives socket 1 a valid table first, so that the erased page below shows that nothing of it
    // survives the failure.
    job.Scan({{{}, {4, 5}, {}, {}}});
    EXPECT_FALSE(job.Scan({{{4, 5}, {4, 5, 6}, {}, {}}}));

    EXPECT_EQ(job.FailedSockets(), 0b0010);
    EXPECT_EQ(job.firmware.event_log.back(),
              "Found too many bad blocks: 3, on DUT3, max allowed is 2 \n");
    // Socket 0 used 4095 for block 4 and 4094 for block 5; the failed socket 1 replaces nothing.
    EXPECT_EQ(job.Translate(5), (SocketBlocks{4094, 5, 5, 5}));
    EXPECT_TRUE(job.Table(1).IsErased());
    // Scan returns true only now, when no socket is left to program.
    EXPECT_TRUE(job.Scan({{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}));
}

TEST(Relocation, FailsAPartOnlyWhereDataWouldBeLost)
{
    const struct {
        const char* what;
        Relocating::Pool pool;
        uint32_t bad_block; // blocks 0 to 9 have data
        bool fails;
    } cases[] = {
        {"replaced by a block with data", {.blocks = 4, .end = 10}, 2, true},
        {"replaced by a blank block", {.blocks = 4, .end = 20}, 2, false},
        {"replaced past the device", {.blocks = 4, .end = 32, .upward_from = 32}, 2, true},
        {"a start that wraps", {.blocks = 4, .end = 32, .upward_from = 0xFFFFFFFF}, 2, true},
        {"data without an entry", {.blocks = 4, .end = 12}, 8, true},
        {"blank without an entry", {.blocks = 4, .end = 12}, 10, false},
    };
    for (const auto& [what, pool, bad_block, fails] : cases) {
        Job job(pool, {.blocks = 32});
        job.image->Fill({0, 9});
        EXPECT_FALSE(job.Scan({{{}, {}, {bad_block}, {}}})) << what;
        EXPECT_EQ(job.FailedSockets(), fails ? 0b0100 : 0) << what;
    }
}

TEST(Relocation, RefusesSmallPages)
{
    BareScheme bare({.main_bytes = 512, .spare_bytes = 16});
    // The constructor itself refuses, before any pool is set up.
    EXPECT_THAT(ErrorOf([&] { bare.Build<Relocating>(); }),
                IsError(553, "Only Large page devices supportted by this BBM now"));
}

} // namespace
