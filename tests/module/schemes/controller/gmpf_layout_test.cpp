// Which blocks the generic multi-partition schemes select, where they put them, and what they
// refuse.
#include "tests/module/schemes/controller/GmpfJobs.h"

namespace {

using namespace gmpf;
using namespace testing;

// In the length field it selects the whole partition, as IMX_ECC's 4092-4095 below shows. As a
// start or an end it is refused like any address that is too high.
constexpr uint32_t UNUSED = Partition::UNUSED;
using Partitions = std::vector<Partition>;

// The socket index becomes a bit mask: index 1 gives 0b10. Reports of too many bad blocks carry
// their number in the address.
site::FailureReport Failure(uint32_t socket, uint32_t address = 0, uint16_t data = 1)
{
    return {AlgorithmTypes::READ, static_cast<uint8_t>(1 << socket), address, data};
}

TEST(GmpfLayout, SelectsThePartitionsDataAndTheTableBlocks)
{
    const Partitions USUAL = {{10, 19, 5}, {4092, 4095, 1}};
    // A partition is start, end and used length, so {10, 19, 5} selects 10-14. With "BBT Enabled"
    // at 1, IMX35 treats the last partition as plain data and selects it from its start, 4092,
    // instead of the table block 4095. IMX27 selects its two table blocks even without partitions,
    // and lets a length of 12 run past the end, up to 21.
    const struct {
        uint32_t id;
        Settings settings;
        const char* selected;
    } cases[] = {
        {IMX35, PartitionSettings(USUAL), "10-14 4095"},
        {IMX35, PartitionSettings(USUAL, {{"BBT Enabled", 1}}), "10-14 4092"},
        {IMX35, PartitionSettings({}), ""},
        {IMX25, PartitionSettings(USUAL), "10-14 4092-4095"},
        {IMX25, PartitionSettings({}), ""},
        {IMX27, PartitionSettings({{10, 19, 12}}), "10-21 4094-4095"},
        {IMX27, PartitionSettings({}), "4094-4095"},
        {IMX_ECC, PartitionSettings(USUAL), "10-14 4092"},
        {IMX_ECC, PartitionSettings({{4092, 4095, UNUSED}}), "4092-4095"},
        {IMX_ECC, PartitionSettings({}), ""},
        {XILINX, PartitionSettings(USUAL), "10-14 4095"},
        {XILINX, PartitionSettings({}), ""},
    };
    for (const auto& [id, settings, selected] : cases) {
        Bare bare(id, settings);
        EXPECT_EQ(bare.Selected(), selected) << id;
        // The partitions narrow what is programmed; the erase still covers the device.
        EXPECT_EQ(bare.Selected(SECTOR_ERASE), "0-4095") << id;
        // Block 100 lies in none of these partitions, so a bad one must not fail its part.
        EXPECT_FALSE(bare.Scan({{{100}}}));
        EXPECT_EQ(bare.FailedSockets(), 0) << id;
    }
}

TEST(GmpfLayout, RefusesPartitionsThatCannotBe)
{
    const char* const PAST_DEVICE = "Partition End Address exceeds device size.";
    const char* const BAD_START = "Partition Start address exceeds end address.";
    // For IMX27 a partition that ends at 4092 leaves three blocks above it, which is refused; one
    // that ends at 4091 leaves four and is used further down. IMX25 refuses the three blocks 0-2,
    // while three blocks at 4093-4095 get as far as the scan.
    const char* const NO_ROOM = "There are no enough blocks for BBTs.";
    // The end is inclusive, so 4096 is the first block past the device, and 0-9 with 9-19 overlap
    // in block 9. IMX_ECC gives the overlap message also for an empty entry between two
    // partitions, though 0-9 and 20-29 share no block.
    const struct {
        uint32_t id;
        Partitions partitions;
        const char* refusal;
    } cases[] = {
        {IMX35, {{0, 4096, 1}}, PAST_DEVICE},
        {IMX27, {{0, UNUSED, 1}}, PAST_DEVICE},
        {IMX35, {{9, 8, 0}}, BAD_START},
        {IMX35, {{UNUSED, 8, 0}}, BAD_START},
        {XILINX, {{0, 9, 11}}, "Partition length exceeds partition size."},
        {IMX25, {{0, 9, 11}}, "Partition length exceeds part size."},
        {IMX35, {{0, 9, 1}, {9, 19, 1}}, "Partition overlap."},
        {IMX_ECC, {{0, 9, 1}, {}, {20, 29, 1}}, "Partition overlap."},
        {IMX25, {{0, 2, 1}}, NO_ROOM},
        {IMX27, {{0, 4092, 1}}, NO_ROOM},
    };
    for (const auto& [id, partitions, refusal] : cases) {
        Bare bare(id, PartitionSettings(partitions));
        EXPECT_THAT(bare.error, IsError(553, refusal));
        // The refusal leaves the selection as it was, with the whole device in it.
        EXPECT_EQ(bare.Selected(), "0-4095");
    }
}

TEST(GmpfLayout, RefusesADeviceThatItsTableCannotDescribe)
{
    // The limits are tested from both sides where possible: IMX35 takes 8192 blocks and refuses
    // 8193. It accepts small pages once "BBT Enabled" is 1, as no table is written then.
    const struct {
        uint32_t id;
        TestDevice device;
        uint32_t bbt_enabled;
        bool refused;
    } cases[] = {
        {IMX35, {.main_bytes = 512, .spare_bytes = 16}, 0, true},
        {IMX35, {.main_bytes = 512, .spare_bytes = 16}, 1, false},
        {IMX35, {.blocks = 8192}, 0, false},
        {IMX35, {.blocks = 8193}, 0, true},
        {IMX25, {.blocks = 4097}, 1, true},
        {XILINX, {.spare_bytes = 128}, 0, true},
        {XILINX, {.blocks = 8193}, 0, true},
    };
    for (const auto& [id, device, bbt_enabled, refused] : cases) {
        // The last four blocks of whichever device it is, so that the partition itself is valid
        // and a refusal can come from the device alone.
        const Partition area = {device.blocks - 4, device.blocks - 1, 2};
        const Bare bare(id, PartitionSettings({area}, {{"BBT Enabled", bbt_enabled}}), device);
        EXPECT_EQ(bare.error ? bare.error->code : 0, refused ? 552u : 0u) << id;
    }
}

TEST(GmpfLayout, NamesThePlacesOfTheFactoryMark)
{
    const TestDevice SMALL = {.main_bytes = 512, .spare_bytes = 16};
    const TestDevice SMALL_WIDE = {.main_bytes = 512, .spare_bytes = 16, .bus_width = 16};
    const Settings OFFSET = {{"Bad Block Marker Offset", 4}};
    // Keeps the offset of 4 and adds the special mark, so these cases set both.
    const Settings SPECIAL = OFFSET | Settings{{"Special BB Mark Valid", 1}};
    const struct {
        uint32_t id;
        TestDevice device;
        Settings settings;
        std::vector<uint16_t> codes;
    } cases[] = {
        {IMX27, {}, OFFSET, {3, 0, 0, 0, 0, 0}},
        {IMX27, SMALL, SPECIAL, {0, 0, 0, 0, 3, 3}},
        {IMX27, SMALL_WIDE, {}, {1, 0, 0, 0, 0, 1}},
        {IMX27, SMALL_WIDE, SPECIAL | Settings{{"Bad Block Mark Masks", 2}}, {5, 0, 0, 0, 5, 5}},
        {IMX25, {}, OFFSET, {3, 0, 0, 0, 3, 0}},
        {IMX25, SMALL, {}, {0, 0, 0, 0, 0, 3}},
        {IMX25, {.bus_width = 16}, OFFSET, {1, 0, 1, 0, 0, 0}},
    };
    for (const auto& [id, device, settings, codes] : cases) {
        const Bare bare(id, PartitionSettings({}, settings), device);
        // The scheme returns a bare pointer, so the length of six has to be given here.
        EXPECT_THAT(std::span(bare.scheme->GetSpecialBBmark(), 6), ElementsAreArray(codes));
    }
    // Offset 4 is accepted for the same scheme in the cases above.
    EXPECT_THAT(Bare(IMX25, PartitionSettings({}, {{"Bad Block Marker Offset", 63}})).error,
                IsError(553));
}

// The main table takes the highest good block and the mirror the next good one below. With 4093
// and 4095 bad, main goes to 4094 and the mirror skips 4093 to reach 4092. A bad block below both,
// such as 4093 alone, moves nothing.
TEST(GmpfLayout, PutsMainTableAndMirrorOnTheHighestGoodBlocks)
{
    const struct {
        BlockList bad;
        uint32_t main;
        uint32_t mirror;
    } cases[] = {
        {{4095}, 4094, 4093},       {{4094}, 4095, 4093},       {{4093}, 4095, 4094},
        {{4094, 4095}, 4093, 4092}, {{4093, 4095}, 4094, 4092}, {{4092, 4095}, 4094, 4093},
        {{4093, 4094}, 4095, 4092}, {{4092, 4094}, 4095, 4093},
    };
    for (const uint32_t id : {IMX35, IMX25, IMX27, XILINX}) {
        Bare bare(id);
        // One scheme object is scanned again for each pattern, so a mapping left over from the
        // previous scan would show up here.
        for (const auto& [bad, main, mirror] : cases) {
            SCOPED_TRACE(std::to_string(id) + " with " + PrintToString(bad));
            bare.Scan({{{}, bad}});
            EXPECT_EQ(bare.FailedSockets(), 0);
            // Translate answers with one block for each socket. Just socket index 1 has bad
            // blocks, so the other three must keep the block they were asked for.
            EXPECT_THAT(bare.Translate(4095), ElementsAre(4095, main, 4095, 4095));
            EXPECT_THAT(bare.Translate(4094), ElementsAre(4094, mirror, 4094, 4094));
        }
    }
}

TEST(GmpfLayout, FailsOnlyThePartThatHasNoRoom)
{
    // Partitions fail by simple counts: 0-9 with blocks 1, 2 and 9 bad has seven good blocks for a
    // length of eight. The tables have a limit of their own: with 4092, 4093 and 4095 bad, IMX35
    // fails although its partition has good blocks from 4080 on. The log names the part DUT3,
    // which is socket index 1.
    const struct {
        uint32_t id;
        Partitions partitions;
        BlockList bad;
        const char* line;
        site::FailureReport report;
    } cases[] = {
        {IMX35,
         {{0, 9, 8}, {4092, 4095, 2}},
         {1, 2, 9},
         "Not enough blocks in partition 0 on DUT3 \n",
         Failure(1)},
        {IMX35,
         {{4080, 4095, 2}},
         {4092, 4093, 4095},
         "Not enough blocks in partition 0 on DUT3 \n",
         Failure(1)},
        {IMX25,
         {{0, 9, 8}, {4092, 4095, 4}},
         {4092},
         "Not enough blocks in part 1 on DUT3 \n",
         Failure(1)},
        {IMX25,
         {{4080, 4095, 2}},
         {4088, 4089, 4090, 4091, 4092},
         "Too many bad (5) blocks in part 0 on DUT3",
         Failure(1, 5, 0x4444)},
        {IMX27, {{0, 9, 12}}, {5}, "Not enough blocks in partition 0 on DUT3 \n", Failure(1)},
        {IMX27,
         {},
         {4092, 4094, 4095},
         "Too many bad (3) blocks in BBTs reserved blocks on DUT3",
         Failure(1, 3, 0x5555)},
        {IMX27, {}, {2048}, "The BB table has no entry for bad block 2048 on DUT3", Failure(1)},
        {IMX_ECC,
         {{4092, 4095, 4}},
         {2091},
         "The BB table has no entry for bad block 2091 on DUT3",
         Failure(1)},
        {IMX_ECC,
         {{4092, 4095, 3}},
         {4094, 4095},
         "Not enough blocks in partition 0 on DUT3 \n",
         Failure(1)},
    };
    for (const auto& [id, partitions, bad, line, report] : cases) {
        SCOPED_TRACE(line);
        Bare bare(id, PartitionSettings(partitions));
        // Socket index 0 has 2047 and 2092 bad in each case and must not fail. They are the
        // neighbours of blocks that have no table entry: 2048 for IMX27 and 2091 for IMX_ECC.
        EXPECT_FALSE(bare.Scan({{{2047, 2092}, bad}}));
        // Exactly one report, so a failure of socket index 0 would show here as well.
        EXPECT_THAT(bare.firmware.failures, ElementsAre(report));
        EXPECT_THAT(bare.firmware.event_log, Contains(line));
    }
}

TEST(GmpfLayout, ATableAreaThatIsTooSmallFailsEveryPart)
{
    // IMX25 gets three blocks, the other two a single one. That is too few even on parts without
    // bad blocks, so all sockets fail.
    for (const auto& [id, start] : {std::pair{IMX25, 4093u}, {IMX_ECC, 4095}, {XILINX, 4095}}) {
        Bare bare(id, PartitionSettings({{start, 4095, 1}}));
        EXPECT_FALSE(bare.Scan());
        EXPECT_EQ(bare.FailedSockets(), ALL_SOCKETS);
        // Socket index 2 stands for the others. The address is 0, as no bad blocks are counted.
        EXPECT_THAT(bare.firmware.failures, Contains(Failure(2, 0, 0x4444)));
    }
}

TEST(GmpfLayout, KeepsAPartitionsReserveInsideTheDevice)
{
    Bare bare(IMX35, 8, {{"BBT Enabled", 1}});
    // Block 4092 is bad on socket index 0, so its later blocks move up by one and 4094 lands on
    // 4095. Block 4095 has no successor and stays where it is, on all parts.
    bare.Scan({{{4092}}});
    EXPECT_THAT(bare.Translate(4094), ElementsAre(4095, 4094, 4094, 4094));
    EXPECT_THAT(bare.Translate(4095), Each(4095));
    EXPECT_THAT(ErrorOf([&] { bare.Translate(4096); }), IsError(552, "Wrong Block # Passed In"));
}

// Socket index 1 has blocks 4094 and 4095 bad, so its table blocks come down on their neighbours.
TEST(GmpfLayout, AMovedTableFailsItsPartOnlyWhereItMeetsData)
{
    // For IMX_ECC the table comes down to 4093: data in 4092 survives, data in 4093 fails the
    // part. XILINX needs 4092 and 4093 for its two tables. With IMX25 the data gives way too:
    // image block 4093 moves down to 4091, which works while that block has no data of its own.
    // With 4090-4092 filled there is no such room.
    const struct {
        uint32_t id;
        Partitions partitions;
        BlockRanges filled;
        const char* placement; // null: the part fails
    } cases[] = {
        {IMX_ECC, {{4092, 4095, 4}}, {{4092, 4092}}, "4092:4092 4093:*"},
        {IMX_ECC, {{4092, 4095, 4}}, {{4093, 4093}}, nullptr},
        {XILINX, {{4090, 4095, 4}}, {{0, 0}}, "4092:* 4093:*"},
        {XILINX, {{4090, 4095, 4}}, {{4092, 4092}}, nullptr},
        {IMX25,
         {{4090, 4091, 2}, {4092, 4095, 2}},
         {{4090, 4091}},
         "4090:4090 4091:4091 4092:* 4093:*"},
        {IMX25, {{4090, 4091, 2}, {4092, 4095, 2}}, {{4093, 4093}}, "4091:4093 4092:* 4093:*"},
        {IMX25, {{4090, 4091, 2}, {4092, 4095, 2}}, {{4090, 4092}}, nullptr},
    };
    for (const auto& [id, partitions, filled, placement] : cases) {
        SCOPED_TRACE(std::to_string(id) + " with data from " + std::to_string(filled[0].first));
        SchemeRow row = RowOf(id).With(PartitionSettings(partitions));
        row.filled = filled;
        const SchemeJob job(row.WithBadBlocks({{}, {4094, 4095}}), PROGRAM_AND_VERIFY);
        if (placement == nullptr) {
            // The other three parts must not report anything. The 2 is the number of bad blocks,
            // 4094 and 4095.
            EXPECT_THAT(job.firmware.failures, ElementsAre(Failure(1, 2, 0x4444)));
            EXPECT_THAT(job.EventLog(), HasSubstr("Too many bad (2) blocks in part"));
            continue;
        }
        EXPECT_EQ(job.Passed(), ALL_SOCKETS);
        EXPECT_EQ(job.Placement(1), placement);
        // The placement alone would not show a write to a bad block, since Placement leaves out
        // bad blocks with other data.
        EXPECT_THAT(job.Part(1).Records().bad_block_programs, IsEmpty());
    }
}

// Blank blocks lose their place to a table or to a bad block: on some parts, or on all.
TEST(GmpfLayout, AStreamGivesTheSequencersVerdictsWhereBlocksGiveWay)
{
    // `passed` has a bit for each socket index, the lowest for index 0. In the second case the
    // data is in 4093: index 1 has 4094 and 4095 bad, so its table comes down on the data, and
    // index 2 has 4093 itself bad. Both fail, which leaves 0b1001. In the third case the mirror of
    // index 1 comes down to 4092, which is filled, and index 3 has that block bad, hence 0b0101.
    const struct {
        uint32_t id;
        Partition partition;
        site::BlockRange filled;
        BadBlockPatterns bad;
        uint8_t passed;
    } cases[] = {
        {IMX_ECC, {4094, 4095, 2}, {0, 0}, {{4095}, {4095}, {4094}, {4094, 4095}}, 0b1111},
        {IMX_ECC, {4093, 4095, 3}, {4093, 4093}, {{4095}, {4094, 4095}, {4093}, {}}, 0b1001},
        {IMX27, {4091, 4091, 3}, {4091, 4092}, {{4095}, {4094, 4095}, {4093}, {4092}}, 0b0101},
    };
    for (const auto& [id, partition, filled, bad, passed] : cases) {
        SchemeRow row = RowOf(id).With(PartitionSettings({partition})).WithBadBlocks(bad);
        row.filled = {filled};
        for (const Engine engine : {Engine::Sequencer, Engine::Stream}) {
            const SchemeJob job(row, PROGRAM_AND_VERIFY, engine);
            EXPECT_EQ(job.Passed(), passed) << id << " from " << partition.start << job.Result();
            // Socket index 0 has 4095 bad in all three cases, so its table must be found one block
            // lower, with either engine.
            EXPECT_EQ(job.At(0, 4094).Text(512, 4), "Bbt0");
        }
    }
}

// Block 4095 is pre-programmed, with erased pages, whenever the image ends before it.
TEST(GmpfLayout, WithoutATableABadLastBlockDoesNoHarm)
{
    // The one partition ends at block 4, far below the last block, and "BBT Enabled" at 1 means
    // that no table goes there.
    SchemeRow row = RowOf(IMX35).With(PartitionSettings({{0, 4, 3}}, {{"BBT Enabled", 1}}));
    // Drops the tables that the row would otherwise put into the image.
    row.image = nullptr;
    for (const Engine engine : {Engine::Sequencer, Engine::Stream}) {
        const SchemeJob job(row.WithBadBlocks({{}, {4095}}), PROGRAM_AND_VERIFY, engine);
        EXPECT_EQ(job.Passed(), ALL_SOCKETS) << job.Result();
        // A passing verdict is not enough: the part must not have recorded a program of its bad
        // block 4095 either.
        EXPECT_THAT(job.Part(1).Records().bad_block_programs, IsEmpty());
    }
}

TEST(GmpfLayout, ReportsPartitionsAndMovedBlocks)
{
    const auto log_of = [](uint32_t id, uint32_t level) {
        Bare bare(id, 8, {{DEBUG_LEVEL, level}});
        // Socket index 1, SKT:3 in the log, gets one bad block in each partition of the IMX35 row
        // (1 and 4095) and one outside them (100).
        bare.Scan({{{}, {1, 100, 4095}}});
        return bare.firmware.event_log;
    };
    // The BB column counts the bad blocks of a partition, 1 for each here. Block 1 moves on to 2,
    // while 100 is in no partition and is reported as not used.
    EXPECT_THAT(log_of(IMX35, 0),
                IsSupersetOf({"Skt P StartB EndB Size BB", "  3 0    0    4    3    1",
                              "  3 1 4092 4095    2    1", "SKT:3, Blocks mapped 1 --> 2",
                              "SKT:3, Blocks mapped 100 --> Not used"}));
    // IMX_ECC is asked at level 1 and lists block 100 as mapped to itself, where IMX35 calls it
    // not used.
    EXPECT_THAT(log_of(IMX_ECC, 1), IsSupersetOf({"Mapped socket: 3  BB/PP-table blocks to: 4094 ",
                                                  "SKT:3, Blocks mapped 100 --> 100"}));
    // Block 4095 is bad, so both tables come down by one, as in
    // PutsMainTableAndMirrorOnTheHighestGoodBlocks.
    EXPECT_THAT(log_of(IMX27, 0),
                Contains("SKT:3 BBT[0] mapped 4095 --> 4094, BBT[1] mapped 4094 --> 4093\n"));
    // At level 0 these three leave out the partition list that IMX35 prints.
    for (const uint32_t id : {IMX25, IMX27, IMX_ECC})
        EXPECT_THAT(log_of(id, 0), Not(Contains("Skt P StartB EndB Size BB"))) << id;
}

} // namespace
