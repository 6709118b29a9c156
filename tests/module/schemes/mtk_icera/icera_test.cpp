// The two Icera schemes, read as the modem's boot ROM would.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"
#include "tests/support/ReferenceCodes.h"

#include <algorithm>
#include <bit>

namespace {

using namespace testing;

// Programs two schemes onto small parts and reads back what a boot needs: header copies that name
// the boot copies, and a bitmap page that names the bad blocks. IceraPages repeats this over both
// codes, two page sizes and two bus widths, and ExpectValidCodes works the codes out
// independently. The plain tests cover placement, the limits on bad blocks and refused settings,
// with Layout as their shared small map.
constexpr uint32_t HAMMING = 152;
constexpr uint32_t BCH = 240;
constexpr uint32_t PIECE = 528;
constexpr const char* DETECTION = "bad block detection";

const TestDevice SMALL = {.blocks = 48, .pages_per_block = 4, .max_bad = 12};

// Three header copies, boot copies of two blocks in 3-10, and partitions at 14, 20 and 26.
SchemeRow Layout(uint32_t id = HAMMING, const TestDevice& device = SMALL)
{
    return {.id = id,
            .device = device,
            .settings = {{"ICERA: Header Copies", 3},
                         {"ICERA: Boot Code Blocks", 2},
                         {"ICERA: Filesystem Start Block", 14},
                         {"ICERA: Filesystem 1st Partition Blocks", 3},
                         {"ICERA: Filesystem 2nd Partition Start Block", 20},
                         {"ICERA: Filesystem 2nd Partition Blocks", 5},
                         {"ICERA: Filesystem 3rd Partition Start Block", 26},
                         {"ICERA: Filesystem 3rd Partition Blocks", 2}},
            .blocks = {{0, 47}},
            .bad_blocks = {{}, {3, 6, 11, 15, 19, 20, 47}}};
}

// The XOR of all bytes gives the column parity, and each byte with an odd number of set bits adds
// its index to the line parity. Four mixes of column bits make the low four bits and the lines
// start at bit 4, so 528 bytes, with ten-bit indexes, need 14 bits.
uint32_t HammingCode(const PageBytes& piece)
{
    uint32_t columns = 0;
    uint32_t lines = 0;
    for (uint32_t i = 0; i < piece.size(); ++i) {
        columns ^= piece[i];
        lines ^= std::popcount(piece[i]) % 2 * i;
    }
    const auto sum = [&](auto... bits) { return ((columns >> bits & 1) ^ ...); };
    return sum(0, 1, 5, 6, 7) | sum(1, 3, 4, 7) << 1 | sum(0, 1, 2, 4, 6) << 2 |
           sum(0, 2, 3, 5) << 3 | lines << 4;
}

class IceraPages : public TestWithParam<std::tuple<uint32_t, uint32_t, uint32_t>> {
protected:
    const uint32_t id = std::get<0>(GetParam());
    const uint32_t main = std::get<1>(GetParam());
    const TestDevice device = {.blocks = 48,
                               .pages_per_block = 4,
                               .main_bytes = main,
                               .spare_bytes = main / 32,
                               .bus_width = std::get<2>(GetParam()),
                               .max_bad = 12};

    StoredPage InByteOrder(const PageBytes& bytes) const
    {
        return device.bus_width == 16 ? StoredPage(bytes).Swapped() : StoredPage(bytes);
    }

    // Pieces of 528 bytes run straight across main and spare area. At 2048 bytes the last one
    // starts at 1584 and covers all the code fields, so the other codes must be in place before
    // its own is worked out.
    void ExpectValidCodes(const StoredPage& page) const
    {
        for (uint32_t piece = 0; piece < main / 512; ++piece) {
            const uint32_t code_at = main + 16 * piece + 8;
            const bool holds_own_code = piece + 1 == main / 512;
            PageBytes bytes = page.Bytes(piece * PIECE, PIECE);
            if (id == HAMMING) {
                // Its own code field, at 520 in the piece, counts as zero.
                if (holds_own_code)
                    bytes[PIECE - 8] = bytes[PIECE - 7] = 0;
                EXPECT_EQ(page.Le16(code_at), HammingCode(bytes)) << "piece " << piece;
                continue;
            }
            // The eight code bytes follow the piece unless it has them already. Their last 12 bits
            // are left out, which leaves 52 parity bits, 13 for each of four correctable errors.
            if (!holds_own_code)
                std::ranges::copy(page.Bytes(code_at, 8), std::back_inserter(bytes));
            EXPECT_TRUE(reference::IsBchCodeword(reference::LsbFirst(bytes), 8 * bytes.size() - 12,
                                                 0x25AF, 4))
                << "piece " << piece;
        }
    }
};

TEST_P(IceraPages, TheHeaderLeadsToTheBootCopiesAndTheBitmapNamesTheBadBlocks)
{
    const SchemeJob job(Layout(id, device), PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);

    const StoredPage header = InByteOrder(job.PageOf(1, 2, 0));
    const StoredPage image = InByteOrder(job.image->Page(2, 0));
    // Offset 16 has the number of blocks, 48, and 20 the copy's own block. The boot copies at 3,
    // 5, 7 and 9 in the image start at 4, 7, 9 and 12 here because 3, 6 and 11 are bad.
    EXPECT_EQ(header.Hex(16, 24), "30 00 00 00 02 00 00 00 "
                                  "04 00 00 00 07 00 00 00 09 00 00 00 0C 00 00 00");
    EXPECT_EQ(header.Le32(56), id == BCH ? 13 : image.Le32(56));
    EXPECT_EQ(header.Bytes(4, 12), image.Bytes(4, 12));
    EXPECT_EQ(header.Bytes(40, 16), image.Bytes(40, 16));
    EXPECT_EQ(header.Bytes(60, main - 52), image.Bytes(60, main - 52));
    EXPECT_EQ(InByteOrder(job.PageOf(0, 0, 0)).Hex(20, 12), "00 00 00 00 03 00 00 00 05 00 00 00");

    // The sum takes three bytes from each of the 14 words after the checksum, positions included,
    // so it has to be made once those are filled in. Its halves are joined by OR, not added.
    uint32_t sum = 0;
    for (uint32_t at = 4; at < 60; at += 4)
        sum += header.Byte(at) * 256 + header.Byte(at + 1) * 65536 + header.Byte(at + 2);
    EXPECT_EQ(header.Le32(0), ~(sum % 65536 | sum / 65536));
    ExpectValidCodes(header);

    const StoredPage bitmap = InByteOrder(job.PageOf(1, 2, 1));
    // One bit per block, lowest first, set for a bad one: 3 and 6 give 0x48, 11 and 15 give 0x88,
    // and 47 is the top bit of byte 5.
    EXPECT_EQ(bitmap.Hex(0, 6), "48 88 18 00 00 80");
    EXPECT_TRUE(bitmap.IsAll(0, 6, main - 6));
    EXPECT_TRUE(bitmap.IsAll(0xFF, main, 8));
    ExpectValidCodes(bitmap);
    EXPECT_EQ(job.PageOf(1, 2, 2), job.image->Page(2, 2));
}

TEST_P(IceraPages, ALaterJobTakesTheBadBlocksFromTheBitmapUnlessACopyIsDamaged)
{
    SchemeSite site(Layout(id, device).With({{DETECTION, 2}}).Selecting({{0, 2}}));
    ASSERT_EQ(site.RunJob(PROGRAM_AND_VERIFY).Passed(), ALL_SOCKETS);
    EXPECT_THAT(site.firmware.event_log, Contains("BB_TableAnalyzeResult ECC mismatch!\n"));

    // The header blocks move to a part without factory marks.
    const auto programmed = site.TakeOut(1);
    const auto insert_copy = [&](site::NandFaults faults) {
        site::NandPart& copy = site.Insert(1, device.Part(faults));
        for (uint32_t block = 0; block < 3; ++block)
            copy.LoadPage(block, 1, programmed->Page(block, 1));
        site.RunJob(POWER_UP_ONLY);
    };
    insert_copy({});
    EXPECT_THAT(site.BadBlocksListed(1), ElementsAre(3, 6, 11, 15, 19, 20, 47));
    EXPECT_THAT(site.BadBlocksListed(0), IsEmpty());

    // One flipped bit in one of the three copies, in the data or in the code, is enough for the
    // list to stay empty.
    for (const uint32_t byte : {main - 1, main + 8}) {
        insert_copy({.flipped_bits = {{2, 1, byte, 0}}});
        EXPECT_THAT(site.BadBlocksListed(1), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(CodesPagesAndBuses, IceraPages,
                         Combine(Values(HAMMING, BCH), Values(512, 2048), Values(8, 16)));

TEST(Icera, SkipsBadBlocksIntoTheGapAfterEachArea)
{
    SchemeRow row = Layout();
    row.device.pages_per_block = 8;
    SchemeJob job(row, PROGRAM_AND_VERIFY);
    EXPECT_EQ(job.Selected(), "0-10 14-16 20-24 26-27 36-47");
    // Each area shifts on its own: image blocks 9 and 10 run over into the gap at 12 and 13, yet
    // the partition at 14 still starts there.
    EXPECT_EQ(job.Placement(1), "0:0 1:1 2:2 4:3 5:4 7:5 8:6 9:7 10:8 12:9 13:10 "
                                "14:14 16:15 17:16 21:20 22:21 23:22 24:23 25:24 26:26 27:27");
}

TEST(Icera, IgnoresPartitionSettingsThatAreOutOfPlace)
{
    BareScheme bare(TestDevice::FullSize());
    // The first partition ends at 16 + 4000 = 4016. The second start is no later than the first
    // and the third lies inside the first partition, so both are ignored.
    bare.firmware.settings = {{"ICERA: Filesystem 1st Partition Blocks", 4000},
                              {"ICERA: Filesystem 2nd Partition Start Block", 16},
                              {"ICERA: Filesystem 3rd Partition Start Block", 100}};
    EXPECT_EQ(bare.Build(HAMMING).NumBlocksProgGet(), 4016u);
    EXPECT_EQ(bare.Selected(), "0-7 16-4095");
}

TEST(Icera, FailsAPartWithMoreBadBlocksInAnAreaThanItsGap)
{
    // The gap counts as part of its area, so 13 is the fourth bad block of 3 to 13, where the gap
    // makes up for three. The last part uses up each gap between areas and still passes.
    const SchemeJob job(
        Layout().WithBadBlocks({{2}, {3, 4, 5, 13}, {20, 25}, {3, 4, 5, 14, 15, 19, 25, 26, 27}}),
        POWER_UP_ONLY);
    EXPECT_EQ(job.Passed(), 0b1000);
    EXPECT_THAT(
        job.firmware.event_log,
        IsSupersetOf(
            {"There are too many bad blocks(1) within header copy area on DUT4, only #0 BB allowed\n",
             "There are too many bad blocks(4) within boot code copy area on DUT3, only #3 BB allowed\n",
             "There are too many bad blocks(2) within FS partition(1) on DUT2, only #1 BB allowed\n"}));
}

TEST(Icera, LeavesOutAToleratedBadHeaderBlockOnThatPartOnly)
{
    SchemeJob job(Layout()
                      .With({{"ICERA: Max BB in Header Area", 1}})
                      .Selecting({{0, 2}})
                      .WithBadBlocks({{1}, {}, {0}, {1, 2}}));
    // Block 0 must be good even when one bad header block is allowed, so the third part fails; the
    // fourth has two bad ones.
    EXPECT_EQ(job.Passed(), 0b0011);
    EXPECT_THAT(job.Part(0).Records().bad_block_programs, IsEmpty());
    EXPECT_EQ(job.At(0, 2).Le32(20), 2u);
    EXPECT_EQ(job.At(1, 1).Le32(20), 1u);
}

TEST(Icera, FailsAPartWhoseBadBlockTheBitmapCannotName)
{
    BareScheme bare({.blocks = 8192, .main_bytes = 512, .spare_bytes = 16});
    bare.Build(HAMMING);
    // A 512-byte page has 4096 bits, so 4095 is the last block it can name, as the top bit of byte
    // 511.
    bare.Scan({{{4095}, {4096}, {8191}, {}}});
    EXPECT_EQ(bare.FailedSockets(), 0b0110);
    EXPECT_EQ(bare.PagesFor(0, 1)[0][511], 0x80);
}

TEST(Icera, RefusesAnImpossibleLayout)
{
    const char* const HEADERS = "Too many BB allowed in header area!";
    const char* const START = "Filesystem start block error";
    // Some values aim at 32-bit overflow: four boot copies of 0x40000000 blocks would wrap to
    // zero. Start 37 is just past 48 - 12 = 36, where the top max_bad blocks begin.
    const std::pair<Settings, const char*> cases[] = {
        {{{"ICERA: Max BB in Header Area", 3}}, HEADERS},
        {{{"ICERA: Max BB in Header Area", 0xFFFFFFFF}}, HEADERS},
        {{{"ICERA: Header Copies", 1}}, HEADERS},
        {{{"ICERA: Header Copies", 0}}, HEADERS},
        {{{"ICERA: Filesystem Start Block", 7}}, START},
        {{{"ICERA: Filesystem Start Block", 37}}, START},
        {{{"ICERA: Boot Code Blocks", 0x40000000}}, START},
        {{{"ICERA: Filesystem 2nd Partition Start Block", 20}},
         "FS partition settings overlapped!"},
    };
    for (const auto& [settings, message] : cases)
        EXPECT_THAT(InitializeError({.id = HAMMING, .device = SMALL, .settings = settings}),
                    IsError(553, message));
}

} // namespace
