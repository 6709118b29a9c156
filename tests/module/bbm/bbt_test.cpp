// The flash bad-block table: its page, and reading it back.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/BbtReadBack.h"
#include "module/bbm/NfcBbtPage.h"
#include "tests/support/BareScheme.h"
#include "tests/support/Errors.h"
#include "tests/support/ReferenceCodes.h"
#include "tests/support/StoredPage.h"
#include "tests/support/TestSite.h"

namespace {

using namespace testing;
using Blocks = std::vector<uint32_t>;

// Builds a table page as it would lie in flash. The codes go in last, since they are worked out
// over the finished contents.
PageBytes NfcTable(BBT_COPY_E copy, const Blocks& bad_blocks)
{
    std::vector<BadBlockMgr::BadBlkTable> list;
    for (const uint32_t block : bad_blocks)
        list.push_back({block});
    PageBytes page(LARGE_PAGE_BYTES);
    NFC_BBT_PAGE.GenerateBBTable(page, copy, list);
    InsertECCInPage(page);
    return page;
}

TEST(NfcBbtPage, OfAFlawlessPartHoldsOnlySignatureAndCode)
{
    // A good block reads as set bits, so with no bad blocks the first 512 bytes stay erased. The
    // signature follows them in the first sector's spare bytes, "Bbt0" for the main table and
    // "1tbB" for the mirror.
    const StoredPage main(NfcTable(BBT_MAIN, {}));
    EXPECT_TRUE(main.IsAll(0xFF, 0, 512));
    EXPECT_EQ(main.Hex(512, 16), "42 62 74 30 01 FF FF C8 7C A1 AC F5 D9 62 B7 EB");
    EXPECT_TRUE(main.IsAll(0xFF, 528, 3 * 528));
    EXPECT_EQ(StoredPage(NfcTable(BBT_MIRROR, {})).Hex(512, 16),
              "31 74 62 42 01 FF FF C8 2B 8B C6 30 9A EB 9B 35");
}

TEST(NfcBbtPage, StepsOverEachSectorsSpareBytes)
{
    // Each block has two bits, lowest first, and a bad one has both cleared: blocks 1 and 2 turn
    // byte 0 into C3. Four blocks share a byte, so block 702 is in byte 175. Each sector holds 512
    // table bytes before its 16 spare ones, so block 2048, in table byte 512, lies at 528, and
    // block 8191, in table byte 2047, at 3 * 528 + 511 = 2095.
    const StoredPage page(NfcTable(BBT_MAIN, {1, 2, 5, 8, 702, 2048, 4095, 8191}));
    EXPECT_EQ(page.Hex(0, 4), "C3 F3 FC FF");
    EXPECT_EQ(page.Hex(175, 1), "CF");
    EXPECT_EQ(page.Hex(528, 1), "FC");
    EXPECT_EQ(page.Hex(1039, 1), "3F");
    EXPECT_EQ(page.Hex(2095, 1), "3F");
    for (uint32_t sector = 0; sector < 4; ++sector)
        EXPECT_TRUE(reference::IsNfcSectorIntact(page.Bytes(528 * sector, 528))) << sector;
}

TEST(NfcBbtPage, SelfCheckRefusesAnyOtherCode)
{
    BareScheme bare;
    const BadBlockMgr& scheme = bare.Build(1);
    PageBytes page = NfcTable(BBT_MAIN, {});
    // The code of the empty main table must pass as the main copy's and fail as the mirror's. The
    // log line shows the first byte of each, 2B for the mirror and 7C for the main table.
    const NfcCode code = InsertECCInSector(page, 0);

    EXPECT_EQ(ErrorOf([&] { CheckEmptyTableCode(scheme, code, BBT_MAIN); }), std::nullopt);
    EXPECT_THAT(ErrorOf([&] { CheckEmptyTableCode(scheme, code, BBT_MIRROR); }),
                IsError(552, "Bbt0 Signature has wrong ECC value."));
    EXPECT_EQ(bare.firmware.event_log.back(), "BB-TABLE ECC Calculation Error! 1 2B 7C ");
}

TEST(MtdBbtPage, IsRecognisedByAsMuchOfTheSignatureAsTheTargetHas)
{
    // The signature starts at byte 1 here. A differing version matters only to a layout that
    // includes the version, and the byte after it only to one that includes the FF.
    const PageBytes version_7 = {0xFF, '1', 't', 'b', 'B', 0x07, 0xFF};
    const PageBytes no_ff = {0xFF, 'B', 'b', 't', '0', 0x01, 0xFE};
    EXPECT_EQ((MtdBbtPage{1, BBT_PATTERN}.CopyIn(version_7)), BBT_MIRROR);
    EXPECT_EQ((MtdBbtPage{1, BBT_PATTERN_VERSION}.CopyIn(version_7)), std::nullopt);
    EXPECT_EQ((MtdBbtPage{1, BBT_PATTERN_VERSION}.CopyIn(no_ff)), BBT_MAIN);
    EXPECT_EQ((MtdBbtPage{1, BBT_PATTERN_VERSION_FF}.CopyIn(no_ff)), std::nullopt);
    EXPECT_EQ(NFC_BBT_PAGE.CopyIn(no_ff), std::nullopt) << "a page too small for the layout";
}

// Takes either copy from the last four blocks.
class Reader : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        read_back.Allocate();
    }

    // The four sockets' pages, as the scan delivers them from an 8-bit bus; empty is erased.
    void Read(int index, std::array<::PageBytes, MAX_SOCKET_NUM> pages)
    {
        for (const uint32_t socket : SOCKETS) {
            // Inside the class PageBytes() is the inherited page size, which is why the
            // parameter's type needs the leading colons. The resize turns an empty page into a
            // whole erased one.
            pages[socket].resize(PageBytes(), ERASED_BYTE);
            const std::vector<uint16_t> words(pages[socket].begin(), pages[socket].end());
            const Bytes page = read_back.Flexmemcpy(words.data());
            // The index counts within the last four blocks: on 4096 blocks, index 1 is block 4093.
            const BbtPlace place = {socket, index, m_dev_blocks - 4 + index};
            // A page without a signature is never handed to Take, so an erased page leaves its
            // socket without a table.
            if (NFC_BBT_PAGE.CopyIn(page) && read_back.Take(place, page, NFC_BBT_PAGE.bitmap))
                read_back.SwitchLogged(place, m_dev_blocks - 1, false);
        }
    }

    BbtReadBack read_back{*this};
};

class ReadBack : public Test {
protected:
    ReadBack()
    {
        // Begin comes before any page is read, as it forgets what an earlier scan found.
        bare.firmware.sockets.Restart();
        reader.read_back.Begin();
    }

    // Socket masks by block; nothing when the scheme has no table to offer.
    std::optional<std::map<uint32_t, int>> HandedOver()
    {
        // The filler is not zero, so that a block which HandOver failed to write would turn up in
        // the map as bad.
        std::vector<uint8_t> info(4096, 0xEE);
        if (!reader.read_back.HandOver(info.data()))
            return std::nullopt;
        std::map<uint32_t, int> bad;
        for (uint32_t block = 0; block < info.size(); ++block) {
            if (info[block] != 0)
                bad[block] = info[block];
        }
        return bad;
    }

    BareScheme bare{TestDevice::FullSize()};
    // Must stay below bare, which builds the scheme that this refers to.
    Reader& reader = bare.Build<Reader>();
    const PageBytes clean = NfcTable(BBT_MAIN, {});
};

TEST_F(ReadBack, AddsUpTheTablesOfEachSocket)
{
    PageBytes half_cleared = clean;
    half_cleared[0] = 0b0011'0110; // only block 3 reads 00
    // Socket 2 has only an erased page at this index, so one active socket still lacks a table
    // until the next read supplies it.
    reader.Read(2, {NfcTable(BBT_MIRROR, {10, 2049}), half_cleared, {}, clean});
    EXPECT_TRUE(reader.read_back.AnyActiveWithoutTable());
    reader.Read(3, {NfcTable(BBT_MAIN, {11}), {}, NfcTable(BBT_MAIN, {10}), {}});
    EXPECT_FALSE(reader.read_back.AnyActiveWithoutTable());

    // Socket 0 gave two tables, and its blocks are those of both together: 10 and 2049 from the
    // mirror, 11 from the main one. Block 10 is also in socket 2's table, hence the mask 0b0101.
    EXPECT_THAT(HandedOver(), Optional(ElementsAre(Pair(3, 0b0010), Pair(10, 0b0101),
                                                   Pair(11, 0b0001), Pair(2049, 0b0001))));
    EXPECT_EQ(bare.FailedSockets(), 0);
}

TEST_F(ReadBack, LeavesATablesOwnBlockToTheScheme)
{
    // Index 1 puts the table in block 4093, which the table itself lists as bad. That entry is not
    // handed over; it is logged instead, with socket 0 shown as s:4.
    reader.Read(1, {NfcTable(BBT_MAIN, {10, 4093}), clean, clean, clean});
    EXPECT_THAT(HandedOver(), Optional(ElementsAre(Pair(10, 0b0001))));
    EXPECT_EQ(bare.firmware.event_log.back(),
              "BBmark found: s:4 b:4093 i:1, Disabling Erase & Program for BBTABLE block.");
    // The block taken out of erasing and programming is the one that Read passes on, the device's
    // last, 4095, and not the table's own.
    EXPECT_EQ(bare.Selected(SECTOR_ERASE), "0-4094");
    EXPECT_EQ(bare.Selected(SECTOR_PROGRAM), "0-4094");
}

TEST_F(ReadBack, FailsAFreshPartAmongProgrammedOnesWhateverTheLastScanFound)
{
    reader.Read(3, {clean, NfcTable(BBT_MAIN, {7}), clean, clean});
    // Starting again discards the tables just read, so there is nothing to hand over, and socket
    // 1's earlier table cannot hide that it has none in the next scan.
    reader.read_back.Begin();
    EXPECT_EQ(HandedOver(), std::nullopt);

    reader.Read(2, {clean, {}, clean, clean});
    // The other sockets' tables are still offered, empty as they are, while socket 1 alone fails.
    // The 2 that ends the log line is its mask, 0b0010.
    EXPECT_THAT(HandedOver(), Optional(IsEmpty()));
    EXPECT_EQ(bare.firmware.event_log.back(), "Fresh and Reprogram devices are mixed 2");
    EXPECT_THAT(bare.firmware.failures,
                ElementsAre(site::FailureReport{AlgorithmTypes::READ, 0b0010, 0x4242, 1}));
}

TEST(ReadBackOnAWideBus, TakesTheLowByteOfEachWordFirst)
{
    BareScheme bare({.bus_width = 16});
    std::vector<uint16_t> words(2112 / 2, 0xFFFF);
    // Word 256 holds bytes 512 and 513, where the signature starts. Taken low byte first, 0x6242
    // and 0x3074 give 42 62 74 30, "Bbt0".
    words[256] = 0x6242;
    words[257] = 0x3074;
    words[258] = 0xFF01;
    EXPECT_EQ(NFC_BBT_PAGE.CopyIn(bare.Build<Reader>().read_back.Flexmemcpy(words.data())),
              BBT_MAIN);
}

} // namespace
