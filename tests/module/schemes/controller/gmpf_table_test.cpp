// The table pages of the generic multi-partition schemes as the controllers read them, and as a
// later job reads them back.
#include "tests/module/schemes/controller/GmpfJobs.h"
#include "tests/support/ReferenceCodes.h"

#include <algorithm>

namespace {

using namespace gmpf;
using namespace testing;

constexpr uint32_t READ_BACK_IDS[] = {IMX35, IMX25, IMX27, IMX_ECC};

// Takes a 2112-byte page as four runs of 528 bytes, 512 of data and 16 of spare, and holds each
// run against its own code. The bytes must be in the order that the code was computed over, so a
// caller may need Swapped() first.
bool AllSectorsIntact(const StoredPage& page)
{
    return std::ranges::all_of(std::array{0, 528, 1056, 1584}, [&](uint32_t column) {
        return reference::IsNfcSectorIntact(page.Bytes(column, 528));
    });
}

// Counts the bytes that differ from FF, so a programmed byte whose value is FF does not show.
size_t BytesInUse(const StoredPage& page, uint32_t column, uint32_t count)
{
    return count - std::ranges::count(page.Bytes(column, count), 0xFF);
}

PageBytes LowByteFirst(const PageBytes& data, const char* layout)
{
    PageBytes code = reference::Hamming(data, layout);
    std::ranges::reverse(code);
    return code;
}

TEST(GmpfTable, Imx35AndImx25SectorsCarryTheirReedSolomonCode)
{
    for (const uint32_t id : {IMX35, IMX25}) {
        SCOPED_TRACE(id);
        // Block 4095 is bad in socket 1, so its two tables move down to 4094 and 4093, while
        // socket 0 has them in 4095 and 4094.
        const SchemeJob job(RowOf(id).WithBadBlocks({{}, {3, 2049, 4095}}), PROGRAM_AND_VERIFY);
        EXPECT_EQ(job.Placement(1), "0:0 1:1 2:2 4093:* 4094:*");
        EXPECT_EQ(job.At(0, 4095).Hex(512, 16), "42 62 74 30 01 FF FF C8 7C A1 AC F5 D9 62 B7 EB");
        EXPECT_EQ(job.At(0, 4094).Hex(512, 16), "31 74 62 42 01 FF FF C8 2B 8B C6 30 9A EB 9B 35");
        // Without bad blocks the table itself is all FF. The 14 are the five bytes from column 512
        // and the nine from 519; the other three sectors stay FF, codes included.
        EXPECT_EQ(BytesInUse(job.At(0, 4095), 0, 2112), 14u);

        for (const StoredPage& page : {job.At(1, 4094), job.At(1, 4093)}) {
            // Each block has two bits, the lowest block in the lowest pair. Block 3 turns byte 0
            // into 3F, 2049 turns byte 512 into F3, and 4095 turns byte 1023 into 3F. The first
            // sector's 16 spare bytes push the last two to columns 528 and 1039.
            EXPECT_EQ(page.Hex(0, 2) + page.Hex(528, 2) + page.Hex(1039, 1), "3F FFF3 FF3F");
            EXPECT_TRUE(AllSectorsIntact(page));
        }
        EXPECT_EQ(job.At(1, 4094).Text(512, 4), "Bbt0");
        EXPECT_EQ(job.At(1, 4094, 5).IsErased(), id == IMX25);
    }
}

TEST(GmpfTable, OnAWideBusImx35SwapsAfterTheCodeAndImx25BeforeIt)
{
    for (const bool firmware_swaps : {false, true}) {
        // Builds a new scheme for each call and sets the flag before the scan, so nothing carries
        // over between ids.
        const auto table = [&](uint32_t id) {
            Bare bare(id, 16);
            bare.firmware.byte_swap = firmware_swaps;
            bare.Scan({{{3, 2049}}});
            return bare.Table(4095);
        };
        // These codes hold over unswapped bytes. If the firmware swaps, the scheme hands the page
        // out unswapped; if not, the scheme has swapped it and the test undoes that.
        const StoredPage imx35 = firmware_swaps ? table(IMX35) : table(IMX35).Swapped();
        EXPECT_EQ(imx35.Text(512, 4), "Bbt0");
        EXPECT_TRUE(AllSectorsIntact(imx35));

        // Here the codes hold over the bytes as stored, with either flag: 42 62 74 30 01 FF has
        // already become 62 42 30 74 FF 01.
        const StoredPage imx25 = table(IMX25);
        EXPECT_EQ(imx25.Hex(0, 2), "FF 3F");
        EXPECT_EQ(imx25.Hex(512, 7), "62 42 30 74 FF 01 C8");
        EXPECT_TRUE(AllSectorsIntact(imx25));
    }
}

TEST(GmpfTable, FirstGenerationPagesCarryTwoHammingCodes)
{
    for (const auto& [id, block, signature] : {std::tuple{IMX27, 4095, "Bbt0\x01\xFF"},
                                               {IMX27, 4094, "1tbB\x01\xFF"},
                                               {IMX_ECC, 4095, "Bbt0\x01\xFF"}}) {
        for (const uint32_t bus_width : {8, 16}) {
            SCOPED_TRACE(testing::Message() << id << " on " << bus_width << " bits");
            Bare bare(id, bus_width);
            bare.Scan({{{5, 4000}}});
            const StoredPage stored = bare.Table(block);
            const StoredPage read = bus_width == 8 ? stored : stored.Swapped();
            const uint32_t p = bus_width == 8 ? 512 : 256;
            EXPECT_EQ(read.Hex(0, 2) + read.Hex(1000, 1), "FF F3FC");
            EXPECT_EQ(read.Text(p, 6), signature);

            PageBytes covered = stored.Bytes();
            // On 16 bits the signature and codes lie within the first 512 bytes, so the first code
            // covers its own place and was computed while these five bytes were FF. The 7 bytes
            // left are five of signature and the table's F3 and FC.
            std::fill_n(&covered[p + 6], 5, 0xFF);
            EXPECT_EQ(BytesInUse(StoredPage(covered), 0, 2112), 7u);
            covered.resize(512);
            EXPECT_EQ(stored.Bytes(p + 6, 3), LowByteFirst(covered, "~LP1..0 ~CP5..0 ~LP17..2"));
            // The second code covers just the first three signature bytes, in stored order.
            EXPECT_EQ(stored.Bytes(p + 9, 2),
                      LowByteFirst(stored.Bytes(p, 3), "0 0 0 0 0 0 ~LP1..0 ~CP5..0 ~LP3..2"));
            EXPECT_EQ(bare.PagesFor(block, 1)[0].empty(), id == IMX27);
        }
    }
}

TEST(GmpfTable, TheImagesOwnTablePageNeedsItsMarkerAndKeepsItsTail)
{
    Bare bare(IMX_ECC);
    // The 77s span columns 511 to 524. The table's FF replaces the one at 511, signature and codes
    // take 512 to 522, and the image's last two remain.
    bare.image->Put(4095, 0, 511, PageBytes(14, 0x77));
    bare.Scan();
    EXPECT_EQ(bare.Table(4095).Hex(511, 2) + bare.Table(4095).Hex(523, 3), "FF 4277 77 FF");

    // The marker's sixth byte has to be FF. No new scan is needed, as the image's page is examined
    // when the table is asked for.
    bare.image->Put(4095, 0, 5, PageBytes{0xFE});
    EXPECT_THAT(ErrorOf([&] { bare.Table(4095); }),
                IsError(552, "Bbt0 Signature not found in image.bin"));
    EXPECT_EQ(bare.firmware.event_log.back(), "BB-TABLE not found in image.bin - 0");
}

// A table has two zero bits for each bad block, so its parity is even and its codes complemented.
TEST(GmpfTable, XilinxPagesHaveSignatureAndCodesInTheSpareArea)
{
    for (const uint32_t bus_width : {8, 16}) {
        Bare bare(XILINX, bus_width);
        bare.Scan({{{5, 2049}}});
        for (const auto& [block, signature] : {std::pair{4095, "Bbt0\x01"}, {4094, "1tbB\x01"}}) {
            const StoredPage stored = bare.Table(block);
            const StoredPage read = bus_width == 8 ? stored : stored.Swapped();
            EXPECT_EQ(read.Hex(0, 2) + read.Hex(512, 1), "FF F3F3");
            EXPECT_EQ(read.Text(2056, 5), signature);
            // Two table bytes and five of signature. The 12 bytes from 2100 to the end of the page
            // are the four sectors' codes.
            EXPECT_EQ(BytesInUse(stored, 0, 2100), 7u);
            for (uint32_t k = 0; k < 4; ++k) {
                EXPECT_EQ(stored.Bytes(2100 + 3 * k, 3),
                          LowByteFirst(stored.Bytes(512 * k, 512),
                                       "~LP17,15..1 ~CP5,3..1 ~LP16,14..0 ~CP4,2..0"));
            }
        }
    }
}

TEST(GmpfTable, WithBbtEnabledTheTopBlocksAreTheImages)
{
    for (const uint32_t id : {IMX35, XILINX}) {
        Bare bare(id, 8, {{"BBT Enabled", 1}});
        bare.Scan();
        EXPECT_EQ(bare.Table(4095).Bytes(), bare.image->Page(4095, 0));
    }
}

TEST(GmpfTable, IsWrittenEvenIfTheImageEndsEarlier)
{
    for (const uint32_t id : {IMX35, IMX25, IMX27, XILINX}) {
        SchemeRow row = RowOf(id);
        row.image = nullptr;
        const SchemeJob job(row, PROGRAM_AND_VERIFY);
        EXPECT_EQ(job.Passed(), ALL_SOCKETS) << id;
        // Socket 1 has blocks 1 and 4095 bad: data moves up past the one, tables move down past
        // the other.
        EXPECT_EQ(job.Placement(1), "0:0 2:1 3:2 4093:* 4094:*") << id;
    }
}

class GmpfReadBack : public TestWithParam<std::tuple<uint32_t, uint32_t>> {};

TEST_P(GmpfReadBack, FindsTheSameBadBlocksAndTellsFreshPartsApart)
{
    const auto [id, bus_width] = GetParam();
    // Blocks 1023 and 2047 have their bits just below columns 256 and 512, where first-generation
    // signatures start; 2092 has its bits in byte 523, right behind the codes.
    const BadBlockPatterns patterns = {{}, {1, 1023, 2047, 4095}, {2, 3, 2092}, {4092, 4094}};
    SchemeRow row = RowOf(id).With({{DETECTION, 2}}).WithBadBlocks(patterns);
    row.device.bus_width = bus_width;
    // Must come before the next line, which widens the selection beyond the blocks that hold data.
    row.filled = row.blocks;
    row.blocks = {{0, 4}, {4092, 4095}}; // to erase
    SchemeSite site(row);
    ASSERT_EQ(site.RunJob(PROGRAM_AND_VERIFY).Passed(), ALL_SOCKETS) << site.Result();

    // Programmed again, now by the tables alone.
    for (const site::Operations& operations : {site::DEFAULT_OPERATIONS, POWER_UP_ONLY}) {
        // The log keeps growing over jobs, so an old message would upset the check below.
        site.firmware.event_log.clear();
        EXPECT_EQ(site.RunJob(operations).Passed(), ALL_SOCKETS) << site.Result();
        EXPECT_THAT(site.EventLog(), Not(HasSubstr("As error met")));
        for (const uint32_t socket : SchemeKit::SOCKETS)
            EXPECT_EQ(site.BadBlocksListed(socket), patterns[socket]);
    }

    // A part without tables among three that have them: only socket 2 fails, hence 0b1011.
    site.Insert(2, site.device.Part({.bad_blocks = {7}}));
    EXPECT_EQ(site.RunJob(POWER_UP_ONLY).Passed(), 0b1011);
    EXPECT_THAT(site.EventLog(), HasSubstr("Fresh and Reprogram devices are mixed"));

    site.InsertParts({{7}});
    EXPECT_EQ(site.RunJob(POWER_UP_ONLY).Passed(), ALL_SOCKETS);
    EXPECT_THAT(site.BadBlocksListed(0), ElementsAre(7));
}

INSTANTIATE_TEST_SUITE_P(Schemes, GmpfReadBack, Combine(ValuesIn(READ_BACK_IDS), Values(8, 16)));

// Shows every socket the same page, as the scan would. Answers whether the scheme wants more.
bool ShowPage(Bare& bare, int index, const StoredPage& page)
{
    // Each byte gets a word of its own, and all four sockets point to the same buffer.
    std::vector<uint16_t> words(page.Bytes().begin(), page.Bytes().end());
    uint16_t* data[MAX_SOCKET_NUM] = {words.data(), words.data(), words.data(), words.data()};
    return bare.scheme->BB_TableAnalyzeResult(index, data) != 0;
}

TEST(GmpfTable, OnlyImx27TakesTheMirrorAndStopsAtTheFirstTable)
{
    for (const uint32_t id : {IMX35, IMX25, IMX27, XILINX}) {
        Bare bare(id);
        bare.Scan({{{9}}});
        std::vector<uint8_t> info(4096);
        bare.scheme->BB_InitialHandleBBMark();
        EXPECT_EQ(ShowPage(bare, 1, bare.Table(4094)), id == IMX35 || id == IMX25) << id;
        // XILINX asks for no further page either, but has no list to give. The zeros in info show
        // that nothing was entered.
        EXPECT_EQ(bare.scheme->BB_GetBadBlockInfo(info.data()), id == IMX27) << id;
        EXPECT_EQ(info[9], id == IMX27 ? ALL_SOCKETS : 0) << id;
    }
}

TEST(GmpfTable, ATableThatCallsItsOwnBlockBadSwitchesABlockByDebugLevel)
{
    // Without 4093 the selection is 0-4092 4094-4095, and other results come from the page shown:
    // IMX35 at level 0 loses 4095, IMX25 at level 1 regains 4093, IMX27 at level 0 changes
    // nothing.
    const struct {
        uint32_t id;
        uint32_t level;
        const char* erased; // with 4093 deselected, and the table found there
    } cases[] = {
        {IMX35, 0, "0-4092 4094"}, {IMX35, 2, "0-4092 4094-4095"},
        {IMX25, 1, "0-4095"},      {IMX27, 0, "0-4092 4094-4095"},
        {IMX27, 1, "0-4092 4094"}, {IMX_ECC, 2, "0-4092 4094-4095"},
    };
    for (const auto& [id, level, erased] : cases) {
        Bare bare(id, 8, {{DEBUG_LEVEL, level}});
        bare.Scan({{{4093}}});
        bare.scheme->Deselect(4093, 1, SECTOR_ERASE);
        // Taken out beforehand, so that its return at level 2 can be seen.
        if (level == 2)
            bare.scheme->Deselect(4095, 1, SECTOR_ERASE);
        bare.scheme->CommitSelection();

        bare.scheme->BB_InitialHandleBBMark();
        ShowPage(bare, 1, bare.Table(4095));
        EXPECT_EQ(bare.Selected(SECTOR_ERASE), erased) << id << " at level " << level;
    }
}

} // namespace
