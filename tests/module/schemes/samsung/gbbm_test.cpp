// Where the GBBM2 schemes put blocks, what they make of their settings, and what they refuse.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/samsung/GbbmRows.h"
#include "tests/support/BareScheme.h"

namespace {

using namespace testing;

constexpr const char* RBA_START = "RBA area: Start block";
constexpr const char* RBA_SIZE = "RBA area: Number of blocks";
constexpr const char* UBA_START = "UBA area: Start block";
constexpr const char* UNLOCKED_START = "Unlocked area: Start block";
constexpr const char* UNIT = "Partition Table Format start size";
constexpr const char* LOCATION = "LPCB location in image file";

// The row's scheme alone, not yet built.
class Bare : public BareScheme {
public:
    explicit Bare(const SchemeRow& row) : BareScheme(row.device), m_id(row.id)
    {
        firmware.settings = row.settings;
    }

    void PowerUp(const BadBlockLists& bad_blocks = {})
    {
        Build(m_id);
        Scan(bad_blocks);
    }

    StoredPage Page(uint32_t block, uint32_t page, uint32_t socket = 0) const
    {
        return StoredPage(PagesFor(block, page)[socket]);
    }

    // Power-up, and the first page of the last control block that is written.
    std::optional<ProgException> ErrorUpToTheLpcb()
    {
        return ErrorOf([&] {
            PowerUp();
            const bool six = m_id == GBBM22_SMD || m_id == GBBM22_PIA;
            Page(scheme->NumBlocksProgGet() - (six ? 2 : 1), 0);
        });
    }

private:
    uint32_t m_id;
};

// 1024 blocks, of which 300 from 724 on are the RBA.
SchemeRow WithALargeRba(uint32_t id, PageSize size)
{
    SchemeRow row = GbbmRow(id, size).With(GbbmAreas(1024, 300));
    row.device.blocks = 1024;
    return row;
}

TEST(Gbbm, ReplacesLockedBlocksFromTheTopAndUnlockedOnesFromTheBottom)
{
    // Image block n belongs in block 5 + n, and the unlocked area starts with image block 2.
    const SchemeJob job(
        GbbmRow(GBBM2, SMALL_X8)
            .With({{UBA_START, 5}, {UNLOCKED_START, 7}})
            .WithBadBlocks(
                {{}, {2, 6, 7, 255}, {5, 8, 244, 245, 248, 254}, {1, 2, 5, 6, 7, 8, 9, 10, 243}}));
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(0), "5:0 6:1 7:2 8:3 244:* 255:*");
    EXPECT_EQ(job.Placement(1), "5:0 8:3 244:* 246:2 252:1 254:*");
    EXPECT_EQ(job.Placement(2), "6:1 7:2 246:* 249:3 253:0 255:*");
    EXPECT_EQ(job.Placement(3), "244:* 246:2 247:3 251:1 252:0 255:*");

    // Blocks below the UBA are listed too, those of the RBA nowhere. The last part has none left.
    EXPECT_EQ(job.At(1, 254, 4).Hex(0, 14), "FE FC 01 00 02 00 09 00 06 00 08 00 FF FF");
    EXPECT_EQ(job.At(2, 246, 4).Hex(0, 10), "FE FC 01 00 08 00 05 00 FF FF");
    EXPECT_EQ(job.At(3, 244, 4).Hex(20, 6), "F3 00 06 00 FF FF");
    EXPECT_THAT(job.firmware.event_log,
                IsSupersetOf({"m_usRBAStartNo=244, m_usRBABlkAmount=12", "m_usUBAStartNo=5",
                              "m_UnlockedAreaStartBlk=7"}));
}

TEST(Gbbm, SelectsItsControlBlocksWhereverTheUbaStarts)
{
    const struct {
        uint32_t id;
        const char* selected;
        uint32_t read;
    } cases[] = {
        {GBBM2, "0-3 234-236", 234},
        {GBBM2_UPCB, "0-3 234-236", 237},
        {GBBM2_XSR, "0-3 234-236", 234},
        {GBBM22_SMD, "0-3 234-239 244-249", 234},
        {GBBM22_PIA, "0-3 234-239 244-249", 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const SchemeRow row = GbbmRow(c.id, SMALL_X8).With({{UBA_START, 10}, {UNLOCKED_START, 10}});
        {
            SchemeJob job(row);
            EXPECT_EQ(job.Passed(), ALL_SOCKETS);
            EXPECT_EQ(job.Selected(), c.selected);
            EXPECT_EQ(job.Selected(SECTOR_ERASE), c.selected);
            EXPECT_EQ(job.At(0, 255).Text(0, 8), "LOCKPCHD");
        }
        Bare bare(row);
        EXPECT_EQ(bare.Build(c.id).NumBlocksReadGet(), c.read);
    }
}

TEST(Gbbm, AJobWithAllBlocksSelectedLeavesTheSameControlBlocks)
{
    for (const uint32_t id : {GBBM2_UPCB, GBBM22_SMD}) {
        SchemeRow row = GbbmRow(id, LARGE_X8).With(GbbmAreas(32, 12));
        row.device.blocks = 32;
        row.bad_blocks = {{1, 3, 31}};
        row.filled = {{0, 3}};
        const auto outcome = [](const SchemeRow& variant) {
            const SchemeJob job(variant);
            EXPECT_EQ(job.Passed(), ALL_SOCKETS);
            return std::pair(job.Placement(0), job.At(0, 30, 1).Bytes());
        };
        EXPECT_EQ(outcome(row.Selecting({{0, 31}})), outcome(row)) << id;
    }
}

TEST(Gbbm, RefusesAreasThatDoNotAddUp)
{
    const struct {
        Settings settings;
        const char* message;
        uint32_t image_blocks = 256;
        uint32_t id = GBBM2;
    } cases[] = {
        {{}, "Image blks exceed device blks", 257},
        {{{UBA_START, 256}}, "UBA area exceeds device size."},
        {{{RBA_START, 245}}, "RBA area exceeds device size."},
        {{{RBA_START, 243}}, "RBA area is not at the end of the device"},
        {{{UBA_START, 244}}, "UBA start block is in RBA area."},
        {{{UBA_START, 3}}, "Start of second partition is below UBA start"},
        {{{UNLOCKED_START, 244}}, "Start of second partition overlaps with RBA area"},
        {GbbmAreas(256, 2), "RBA area exceeds device size."},
        {GbbmAreas(256, 5), "RBA area exceeds device size.", 256, GBBM22_PIA},
        {GbbmAreas(256, 0xFFFFFFF0), "RBA area exceeds device size."},
        {{{RBA_START, 0xFFFFFFFF}}, "RBA area exceeds device size."},
        {{{UBA_START, 2}}, "UBA area exceeds device size.", 13},
        {{{"NumOfPartEntry", 32}}, "NumOfPartEntry is over range!", 256, GBBM22_SMD},
        {{{"NumOfPartEntry", 3}}, "Missing parameter: Partition 3 ID", 256, GBBM22_SMD},
    };
    for (const auto& c : cases) {
        Bare bare(GbbmRow(c.id, SMALL_X8).With(c.settings));
        bare.params.img_blocks = c.image_blocks;
        EXPECT_THAT(ErrorOf([&] { bare.Build(c.id); }), IsError(553, c.message));
    }
}

TEST(Gbbm, EachSchemeNeedsItsOwnSettings)
{
    const std::pair<uint32_t, std::string> needed[] = {
        {GBBM2, "OS: Start block"}, {GBBM2_UPCB, "OS: Number of blocks"},
        {GBBM2_UPCB, LOCATION},     {GBBM22_SMD, "EPIASize"},
        {GBBM22_PIA, UNIT},         {GBBM2_XSR, UNIT},
        {GBBM2_XSR, UBA_START},
    };
    for (const auto& [id, name] : needed) {
        EXPECT_THAT(Bare(GbbmRow(id, SMALL_X8).Without(name)).ErrorUpToTheLpcb(),
                    IsError(553, "Missing parameter: " + name));
    }
    for (const uint32_t id : {GBBM22_SMD, GBBM22_PIA, GBBM2_XSR})
        EXPECT_FALSE(Bare(GbbmRow(id, SMALL_X8).Without("OS: Start block")).ErrorUpToTheLpcb());
}

TEST(Gbbm, RefusesPagesThatItCannotFill)
{
    const struct {
        uint32_t id;
        PageSize size;
        const char* message;
    } cases[] = {
        {GBBM2, LARGE_X8, "Under development."},
        {GBBM2_XSR, LARGE_X8, "Under development."},
        {GBBM22_SMD, {512, 16}, "Under development."},
        {GBBM22_PIA, {4096, 8}, "Not defined spare area."},
        {GBBM2, {1024, 8}, "Not defined spare area."},
        {GBBM2_UPCB, {4096, 16}, "Not defined spare area."},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Bare(GbbmRow(c.id, c.size)).ErrorUpToTheLpcb(), IsError(552, c.message))
            << c.id;
}

TEST(Gbbm, OnTheCompiledDeviceTwoSchemesStopAfterTheImage)
{
    for (const uint32_t id : {GBBM2, GBBM2_XSR}) {
        SchemeRow row = RowOf(GBBM2_UPCB);
        row.id = id;
        const SchemeJob job(row, PROGRAM_AND_VERIFY);
        EXPECT_THAT(job.Error(), IsError(552, "Under development."));
        EXPECT_EQ(job.Passed(), 0);
        EXPECT_TRUE(job.Holds(0, 3, 3));
    }
}

TEST(Gbbm, HasNothingPastItsLastBlockAndPage)
{
    Bare bare(GbbmRow(GBBM2, SMALL_X8));
    bare.PowerUp();
    EXPECT_THAT(ErrorOf([&] { bare.Translate(247); }), IsError(40));
    EXPECT_THAT(ErrorOf([&] { bare.Page(247, 0); }), IsError(40));
    EXPECT_THAT(ErrorOf([&] { bare.Page(244, 16); }), IsError(40));
}

TEST(Gbbm, APartFailsWhenItsMapsWouldLoseAnEntry)
{
    const struct {
        uint32_t id;
        PageSize size;
        uint32_t most;
    } cases[] = {{GBBM2, LARGE_X16, 127},
                 {GBBM22_PIA, LARGE_X8, 127},
                 {GBBM22_SMD, LARGE_X8, 254},
                 {GBBM22_SMD, SMALL_X8, 127},
                 {GBBM22_SMD, SMALL_X16, 127}};
    for (const auto& c : cases) {
        Bare bare(WithALargeRba(c.id, c.size));
        bare.PowerUp({BlockRun(10, c.most + 1), BlockRun(10, c.most)});
        EXPECT_EQ(bare.FailedSockets(), 0b0001) << c.id;
        EXPECT_THAT(bare.firmware.event_log,
                    Contains("Map table is too small for " + std::to_string(c.most + 1) +
                             " blocks on DUT1 \n"));
    }

    // Small pages have room for 127 in each area.
    Bare bare(WithALargeRba(GBBM22_SMD, SMALL_X8).With({{UNLOCKED_START, 137}}));
    bare.PowerUp({BlockRun(10, 254)});
    EXPECT_EQ(bare.FailedSockets(), 0);
}

TEST(GbbmSmd, AMapGoesOnInTheSecondHalfOfItsPage)
{
    Bare bare(WithALargeRba(GBBM22_SMD, LARGE_X8));
    bare.PowerUp({BlockRun(300, 128)});
    const StoredPage map = bare.Page(726, 1);
    EXPECT_EQ(map.Hex(0, 8), "FE FC 01 00 2C 01 04 00");
    EXPECT_EQ(map.Hex(508, 4), "AA 01 82 00");
    EXPECT_EQ(map.Hex(1024, 10), "FE FC 01 00 AB 01 83 00 FF FF");
}

TEST(GbbmSmd, NeedsTwentyEightPagesOfWorkSpace)
{
    for (const uint32_t bytes : {59135, 59136}) {
        Bare bare(GbbmRow(GBBM22_SMD, LARGE_X8));
        bare.firmware.faults.work_space_bytes = bytes;
        if (bytes == 59136)
            EXPECT_FALSE(bare.ErrorUpToTheLpcb());
        else
            EXPECT_THAT(bare.ErrorUpToTheLpcb(), IsError(545, HasSubstr("check Database")));
    }
}

TEST(GbbmPartitionTable, HoldsOnlyEntriesThatWereRead)
{
    const struct {
        uint32_t id;
        std::vector<uint32_t> starts;
        uint32_t entries;
        const char* line = nullptr;
    } cases[] = {
        {GBBM22_SMD, {}, 0},
        {GBBM22_SMD, BlockList(31, 0), 31},
        {GBBM22_PIA, {0, 100, 200}, 3, "Partition info number is 3 \n"},
        {GBBM22_PIA,
         {0, 0, 200},
         2,
         "Last partition info = 3, ID =    3, Attribute =   23, Start =   C8, m_Length =   1E, \n"},
        {GBBM22_PIA, {5, 100}, 2},
        {GBBM22_PIA, BlockRun(1, 32), 31},
        {GBBM22_PIA,
         {},
         0,
         "Last partition info = 0, ID =    0, Attribute =    0, Start =    0, m_Length =    0, \n"},
    };
    for (const auto& c : cases) {
        Bare bare(GbbmRow(c.id, SMALL_X8)
                      .Without("Partition 1 ID")
                      .Without("Partition 2 Length")
                      .With(GbbmPartitionsAt(c.starts)));
        bare.PowerUp();
        const StoredPage table = bare.Page(248, 2);
        ASSERT_EQ(table.Le32(12), c.entries) << PrintToString(c.starts);
        for (uint32_t entry = 0; entry < c.entries; ++entry)
            EXPECT_EQ(table.Le32(16 + 16 * entry), entry + 1);
        EXPECT_TRUE(table.IsAll(0xFF, 16 + 16 * c.entries, 512 - 16 * c.entries));
        if (c.line != nullptr) {
            EXPECT_THAT(bare.firmware.event_log, Contains(c.line));
        }
    }
}

TEST(GbbmPartitionTable, IsReadInOrderUpToTheFirstMissingSettingWithoutRaising)
{
    // The row has two partitions; the second has no Start. A counted table needs it.
    const std::vector<std::string> in_order = {
        "Partition 1 ID", "Partition 1 Attribute", "Partition 1 Start", "Partition 1 Length",
        "Partition 2 ID", "Partition 2 Attribute", "Partition 2 Start"};
    for (const uint32_t id : {GBBM22_PIA, GBBM2_XSR, GBBM22_SMD}) {
        SCOPED_TRACE(id);
        Bare bare(GbbmRow(id, SMALL_X8).Without("Partition 2 Start"));
        std::vector<std::string> asked;
        bare.firmware.on_setting_asked = [&](std::string_view name) {
            if (name.starts_with("Partition ") && std::isdigit(name[10]))
                asked.emplace_back(name);
        };
        const auto error = ErrorOf([&] { bare.Build(id); });
        EXPECT_EQ(asked, in_order);
        if (id == GBBM22_SMD) {
            EXPECT_THAT(error, IsError(553, "Missing parameter: Partition 2 Start"));
            EXPECT_EQ(bare.firmware.exceptions_thrown, 1u);
        } else {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(bare.firmware.exceptions_thrown, 0u) << "the end of the list was raised";
            EXPECT_THAT(bare.firmware.event_log, Contains("Partition info number is 1 \n"));
        }
    }
}

TEST(GbbmPartitionTable, TurnsBytesIntoBlocksAndDropsAnIncompletePartition)
{
    SchemeRow row = GbbmRow(GBBM22_PIA, LARGE_X8).Without("Partition 2 Length");
    row.device.pages_per_block = 64;
    Bare bare(
        row.With({{UNIT, 1}, {"Partition 1 Start", 4194304}, {"Partition 1 Length", 393215}}));
    bare.PowerUp();
    EXPECT_EQ(bare.Page(248, 0).Hex(1024 + 12, 22),
              "01 00 00 00 01 00 00 00 21 00 00 00 20 00 00 00 02 00 00 00 FF FF");
}

TEST(GbbmUpcb, TheLastBlockMustBeWhollyInTheImage)
{
    const SchemeRow row = GbbmRow(GBBM2_UPCB, LARGE_X8).With({{LOCATION, 1}});
    {
        Bare bare(row);
        bare.params.img_blocks = 255;
        EXPECT_THAT(bare.ErrorUpToTheLpcb(), IsError(40));
    }
    Bare bare(row);
    bare.firmware.faults.image_read_limit = 2111;
    EXPECT_THAT(bare.ErrorUpToTheLpcb(), IsError(40));
}

TEST(GbbmUpcb, ReadPutsTheLpcbIntoTheLastBlockOnlyIfItsWindowHoldsThat)
{
    for (const uint32_t last_read : {255, 254}) {
        const SchemeJob job(
            GbbmRow(GBBM2_UPCB, LARGE_X8).With({{LOCATION, 1}}).Selecting({{244, last_read}}),
            {Operation::Program, Operation::Read});
        ASSERT_EQ(job.Passed(), ALL_SOCKETS);
        const auto signature = [&](uint32_t block) {
            return StoredPage(job.ReadBack().Bytes(job.image->OffsetOf(block), 8)).Text(0, 8);
        };
        const std::string erased(8, '\xFF');
        EXPECT_EQ(signature(245), "ULOCKPCH");
        EXPECT_EQ(signature(246), erased);
        EXPECT_EQ(signature(255), last_read == 255 ? "LOCKPCHD" : erased);
    }
}

} // namespace
