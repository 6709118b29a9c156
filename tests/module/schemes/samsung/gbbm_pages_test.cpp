// The control blocks of the GBBM2 schemes, byte for byte as they stand in the parts.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/samsung/GbbmRows.h"
#include "tests/support/ReferenceCodes.h"

#include <bit>

namespace {

using namespace testing;
using Data = PageBytes;

constexpr const char* PLAIN_CODE = "LP7..0 LP15..8 CP5..0 LP17 LP16";
constexpr const char* COMPLEMENTED_CODE = "~LP7..0 ~LP15..8 ~CP5..0 ~LP17 ~LP16";

Data operator+(Data left, const Data& right)
{
    std::ranges::copy(right, std::back_inserter(left));
    return left;
}

Data Ascii(std::string_view text)
{
    return Data(text.begin(), text.end());
}

Data Padded(Data bytes, size_t size = 512, uint8_t fill = 0xFF)
{
    bytes.resize(size, fill);
    return bytes;
}

Data Swapped(const Data& bytes)
{
    return StoredPage(bytes).Swapped().Bytes();
}

const Data BLANK = Padded({});
const Data BLANK_CHUNK = Padded({}, 16);
const Data MARKED_CHUNK = Padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 16);
const Data EMPTY_MAP = Padded({0xFE, 0xFC, 1, 0});

Data Header(std::string_view signature, uint8_t block)
{
    return Padded(Ascii(signature) + Data{1, 0, block, 0} + Data(8, 0));
}

// After the signature: the version, two entries, and those.
const Data TABLE = Data{0, 0x10, 1, 0, 2, 0, 0, 0} +
                   Data{1, 0, 0, 0, 0x21, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0} +
                   Data{2, 0, 0, 0, 0x22, 0, 0, 0, 100, 0, 0, 0, 20, 0, 0, 0};
const Data XSRPARTI = Padded(Ascii("XSRPARTI") + TABLE);
const Data PARTI = Padded(Ascii("PARTI") + Data(3, 0) + TABLE, 512, 0);

// Every part has block 1 bad in the locked area, 3 in the unlocked, and 244 and 255 in the RBA.
// With three control blocks, they are 245, 246 and 254, and the replacements 253 and 247.
const Data LOCKED_OF_3 = Padded({0xFE, 0xFC, 1, 0, 1, 0, 9, 0});
const Data UNLOCKED_OF_3 = Padded({0xFE, 0xFC, 1, 0, 3, 0, 3, 0});
const Data XSR_LOCKED = Padded({0xFE, 0xFC, 0, 0, 1, 0, 9, 0});
// With six, the UPCBs are 247 and 248, the LPCBs 254 and 253, and the replacements 252 and 249.
const Data LOCKED_OF_6 = Padded({0xFE, 0xFC, 1, 0, 1, 0, 8, 0});
const Data UNLOCKED_OF_6 = Padded({0xFE, 0xFC, 1, 0, 3, 0, 5, 0});

constexpr uint32_t SOCKET = 2;

class GbbmPages : public Test {
protected:
    void Program(const SchemeRow& row, bool firmware_swaps = false)
    {
        site.reset();
        site.emplace(row.WithBadBlocks({{}, {2}, {1, 3, 244, 255}}));
        site->firmware.byte_swap = firmware_swaps;
        site->RunJob(PROGRAM_AND_VERIFY);
        ASSERT_EQ(site->Passed(), ALL_SOCKETS) << site->Result();
    }

    // The block's first pages, and `rest` (without it: nothing) in all others.
    void ExpectBlock(uint32_t block, const std::vector<Data>& pages, const Data& rest = {}) const
    {
        for (uint32_t page = 0; page < site->device.pages_per_block; ++page) {
            const Data& expected = page < pages.size() ? pages[page] : rest;
            ASSERT_EQ(site->At(SOCKET, block, page).Bytes(),
                      Padded(expected, site->device.PageBytes()))
                << "block " << block << " page " << page;
        }
    }

    // The image's page, with its first half replaced.
    Data OverImage(uint32_t block, const Data& sector, const Data& chunk) const
    {
        const StoredPage image(site->image->Page(block, 0));
        return sector + sector + image.Bytes(1024, 1024) + chunk + chunk + image.Bytes(2080, 32);
    }

    std::optional<SchemeSite> site;
};

// --- Pages of 512 words ---

Data Small(const Data& sector, const Data& page_number = {})
{
    return sector + page_number + Data{0xFE, 0xFF, 0xFF} + reference::Hamming(sector, PLAIN_CODE) +
           Data{0, 0};
}

// Pages 244 * 16, 244 * 16 + 2 and 255 * 16, although both blocks are bad.
const Data UPCB_PAGE = {0x40, 0x0F, 0};
const Data UPCB_MAP_PAGE = {0x42, 0x0F, 0};
const Data LPCB_PAGE = {0xF0, 0x0F, 0};

TEST_F(GbbmPages, SmallPagesOnAnEightBitBusHoldEachSectorTwiceAndTheMapToTheEnd)
{
    const struct {
        uint32_t id;
        uint8_t upcb, named_by_lpcb;
        Data table, unlocked, locked;
    } cases[] = {
        {GBBM2, 245, 254, {}, UNLOCKED_OF_3, LOCKED_OF_3},
        {GBBM2_UPCB, 245, 254, {}, UNLOCKED_OF_3, LOCKED_OF_3},
        {GBBM2_XSR, 245, 254, PARTI, UNLOCKED_OF_3, XSR_LOCKED},
        {GBBM22_SMD, 247, 253, XSRPARTI, UNLOCKED_OF_6, LOCKED_OF_6},
        {GBBM22_PIA, 247, 254, XSRPARTI, UNLOCKED_OF_6, LOCKED_OF_6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Program(GbbmRow(c.id, SMALL_X8));
        const Data upcb = Small(Header("ULOCKPCH", c.upcb + 1), UPCB_PAGE);
        ExpectBlock(c.upcb, {upcb, upcb, {}, {}}, Small(c.unlocked, UPCB_MAP_PAGE));
        ExpectBlock(c.upcb + 1, {});

        const Data lpcb = Small(Header("LOCKPCHD", c.named_by_lpcb), LPCB_PAGE);
        const auto table = [&](uint32_t page) {
            return c.table.empty() ? site->image->Page(246, page) : c.table;
        };
        ExpectBlock(254, {lpcb, lpcb, table(2), table(3)}, Small(c.locked));
    }
}

TEST_F(GbbmPages, SmallPagesOnASixteenBitBusAreDoubledWhereThereIsAPartitionTable)
{
    const auto doubled = [](const Data& sector) {
        return Swapped(sector + sector + MARKED_CHUNK + MARKED_CHUNK);
    };
    const struct {
        uint32_t id;
        uint8_t upcb, named_by_lpcb;
        Data table, unlocked, locked;
    } cases[] = {
        {GBBM2_XSR, 245, 254, PARTI, UNLOCKED_OF_3, XSR_LOCKED},
        {GBBM22_SMD, 247, 253, XSRPARTI, UNLOCKED_OF_6, LOCKED_OF_6},
        {GBBM22_PIA, 247, 254, XSRPARTI, UNLOCKED_OF_6, LOCKED_OF_6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Program(GbbmRow(c.id, SMALL_X16));
        ExpectBlock(c.upcb, {doubled(Header("ULOCKPCH", c.upcb + 1)),
                             {},
                             doubled(c.unlocked),
                             doubled(c.unlocked)});
        ExpectBlock(c.upcb + 1, {});
        ExpectBlock(254, {doubled(Header("LOCKPCHD", c.named_by_lpcb)), doubled(c.table),
                          doubled(c.locked), doubled(c.locked)});
    }
}

TEST_F(GbbmPages, TheOtherTwoKeepTheEightBitOrderOfPagesAndOnlyOneItsSpareArea)
{
    const Data header = Header("ULOCKPCH", 246);
    Program(GbbmRow(GBBM2, SMALL_X16));
    EXPECT_EQ(site->At(SOCKET, 245).Text(0, 8), "LUCOPKHC");
    ExpectBlock(245, {Swapped(header), Swapped(header), {}, {}}, Swapped(UNLOCKED_OF_3));

    Program(GbbmRow(GBBM2, SMALL_X16), /*firmware_swaps*/ true);
    ExpectBlock(245, {header, header, {}, {}}, UNLOCKED_OF_3);

    Program(GbbmRow(GBBM2_UPCB, SMALL_X16).With({{"Check BB Marker In DataFile", 0}}));
    const Data spare = StoredPage(Padded(Small(header, UPCB_PAGE), 544)).Bytes(512, 32);
    EXPECT_EQ(site->At(SOCKET, 245).Bytes(), Swapped(header + BLANK + spare));
}

// --- Pages of 2048 bytes ---

struct Half {
    Data sector = BLANK;
    Data chunk = BLANK_CHUNK;
};

Data Large(const Half& first, const Half& second = {})
{
    return first.sector + first.sector + second.sector + second.sector + first.chunk + first.chunk +
           second.chunk + second.chunk;
}

Half WithCode(Half half, const Data& code)
{
    std::ranges::copy(code, half.chunk.begin() + 8);
    return half;
}

Half Narrow(const Data& sector)
{
    return {sector, MARKED_CHUNK};
}

Half Wide(const Data& sector)
{
    return {Swapped(sector), Swapped(MARKED_CHUNK)};
}

TEST_F(GbbmPages, PlainGbbm2TakesTheSecondHalfOfTheLpcbFromTheImage)
{
    Program(GbbmRow(GBBM2, LARGE_X16));
    ExpectBlock(
        245, {Large(Wide(Header("ULOCKPCH", 246))), Large(Wide(UNLOCKED_OF_3), Wide(EMPTY_MAP))});
    ExpectBlock(246, {});
    ExpectBlock(254, {OverImage(246, Swapped(Header("LOCKPCHD", 254)), Swapped(MARKED_CHUNK)),
                      Large(Wide(LOCKED_OF_3), Wide(EMPTY_MAP))});
}

TEST_F(GbbmPages, BothUpcbsNameEachOtherOverTheImagesPages)
{
    for (const PageSize size : {LARGE_X8, LARGE_X16}) {
        SchemeRow row = GbbmRow(GBBM2_UPCB, size);
        row.image = [](TestImage& image) { image.Put(245, 0, 2050, Data(62, 0x5A)); };
        Program(row);
        const auto half = size.bus_width == 8 ? Narrow : Wide;
        const auto header = [&](uint32_t block, std::string_view signature, uint8_t named) {
            const Half first = half(Header(signature, named));
            return OverImage(block, first.sector, first.chunk);
        };
        const Data unlocked = Large(half(UNLOCKED_OF_3), half(EMPTY_MAP));
        ExpectBlock(245, {header(244, "ULOCKPCH", 246), unlocked});
        ExpectBlock(246, {header(245, "ULOCKPCH", 245), unlocked});
        ExpectBlock(254, {header(246, "LOCKPCHD", 254), Large(half(LOCKED_OF_3), half(EMPTY_MAP))});
    }
}

TEST_F(GbbmPages, OnlyLocationOneTakesTheLpcbFromTheLastBlockInItsWindowOrNot)
{
    const struct {
        uint32_t location, rba_blocks, source;
        const char* line;
    } cases[] = {
        {1, 12, 255, "m_LPCB_Location=1, Last block of device image"},
        {1, 40, 255, "m_LPCB_Location=1, Last block of device image"},
        {2, 12, 246, "m_LPCB_Location=2, Last block of device image (DLL handle)"},
        {3, 12, 246, "Error: m_LPCB_Location = 3 is larger than 2"},
    };
    for (const auto& c : cases) {
        SchemeRow row = GbbmRow(GBBM2_UPCB, LARGE_X8)
                            .With(GbbmAreas(256, c.rba_blocks))
                            .With({{"LPCB location in image file", c.location}});
        row.filled.push_back({255, 255});
        Program(row);
        EXPECT_EQ(site->At(SOCKET, 254).Bytes(),
                  OverImage(c.source, Header("LOCKPCHD", 254), MARKED_CHUNK));
        EXPECT_THAT(site->firmware.event_log, Contains(c.line));
    }
}

Half Smd(const Half& half)
{
    return WithCode(half, reference::Hamming(half.sector, COMPLEMENTED_CODE) + Data{0});
}

TEST_F(GbbmPages, SmdOnAnEightBitBusWritesBothUpcbsWithTheEpiaRecord)
{
    const auto half = [](const Data& sector) { return Smd(Narrow(sector)); };
    const Data record = {0x44, 0x33, 0x22, 0x11, 0, 2, 0, 0};
    const Half epia = half(Padded(record + Ascii("one") + Data{0}));
    const Data unlocked = Large(half(UNLOCKED_OF_6), half(EMPTY_MAP));

    Program(GbbmRow(GBBM22_SMD, LARGE_X8));
    EXPECT_EQ(site->Placement(SOCKET), "0:0 2:2 247:* 248:* 249:3 252:1 254:*");
    ExpectBlock(247, {Large(half(Header("ULOCKPCH", 248)), epia), unlocked});
    ExpectBlock(248, {Large(half(Header("ULOCKPCH", 247)), epia), unlocked});
    ExpectBlock(254, {Large(half(Header("LOCKPCHD", 253)), half(XSRPARTI)),
                      Large(half(LOCKED_OF_6), half(EMPTY_MAP))});

    Program(GbbmRow(GBBM22_SMD, LARGE_X8)
                .With({{"EPIAInf1", std::string(300, 'a')}, {"EPIAInf2", std::string(252, 'b')}}));
    EXPECT_EQ(site->At(SOCKET, 247).Bytes(1024, 512), record + Data(252, 'a') + Data(252, 'b'));
}

TEST_F(GbbmPages, SmdOnASixteenBitBusCodesTheExchangedBytesAndHasNoEpiaRecord)
{
    const auto half = [](const Data& sector) { return Smd(Wide(sector)); };
    Program(GbbmRow(GBBM22_SMD, LARGE_X16));
    ExpectBlock(
        247, {Large(half(Header("ULOCKPCH", 248))), Large(half(UNLOCKED_OF_6), half(EMPTY_MAP))});
    ExpectBlock(248, {});
    ExpectBlock(254, {Large(half(Header("LOCKPCHD", 253)), half(XSRPARTI)),
                      Large(half(LOCKED_OF_6), half(EMPTY_MAP))});
}

TEST_F(GbbmPages, PiaCodesBeforeTheExchangeAndGivesBothHalvesOfAMapTheSameChunk)
{
    const auto half = [](const Data& sector) {
        int ones = 0;
        for (const uint8_t byte : sector)
            ones += std::popcount(byte);
        const Data parity = {ones % 2 == 0 ? uint8_t{0xF0} : uint8_t{0xA0}};
        return WithCode(Narrow(sector), reference::Hamming(sector, COMPLEMENTED_CODE) + parity);
    };
    const auto map = [&](const Data& sector) {
        return Large(half(sector), {EMPTY_MAP, half(sector).chunk});
    };
    ASSERT_NE(half(UNLOCKED_OF_6).chunk[11], half(XSRPARTI).chunk[11]);

    for (const PageSize size : {LARGE_X8, LARGE_X16}) {
        Program(GbbmRow(GBBM22_PIA, size));
        const auto stored = [&](const Data& page) {
            return size.bus_width == 8 ? page : Swapped(page);
        };
        ExpectBlock(247,
                    {stored(Large(half(Header("ULOCKPCH", 248)))), stored(map(UNLOCKED_OF_6))});
        ExpectBlock(248, {});
        ExpectBlock(254, {stored(Large(half(Header("LOCKPCHD", 254)), half(XSRPARTI))),
                          stored(map(LOCKED_OF_6))});
    }
}

TEST_F(GbbmPages, XsrCodesEverySectorAsItLiesInThePage)
{
    const auto coded = [](const Half& half) {
        return WithCode(
            half,
            reference::Hamming(half.sector, "~LP17..10 ~LP9..2 1 1 1 1 1 1 1 1 ~LP0 ~LP1 ~CP5..0"));
    };
    const auto half = [&](const Data& sector) { return coded(Wide(sector)); };
    const Half mark =
        coded({Padded({0xFF, 0xFF, 0xFF, 0xFF, 1, 0xF8, 0, 0}), Swapped(MARKED_CHUNK)});

    Program(GbbmRow(GBBM2_XSR, LARGE_X16));
    ExpectBlock(245, {Large(half(Header("ULOCKPCH", 246)), mark),
                      Large(half(UNLOCKED_OF_3), half(EMPTY_MAP))});
    ExpectBlock(246, {});
    ExpectBlock(254, {Large(half(Header("LOCKPCHD", 254)), half(PARTI)),
                      Large(half(XSR_LOCKED), half(Padded({0xFE, 0xFC, 0, 0})))});
}

} // namespace
