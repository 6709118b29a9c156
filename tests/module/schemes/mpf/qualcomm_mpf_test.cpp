// The partition core, through the scheme that adds nothing to it.
#include "tests/support/BareScheme.h"
#include "tests/support/Errors.h"
#include "tests/support/Partitions.h"

namespace {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

// Drives the partition core without a whole job. A Job lays down the settings, Build creates the
// scheme from them, Scan hands it a list of bad blocks per socket, and Translate then gives the
// device block of an image block on the four sockets. That order matters, since the mapping rests
// on both the table and the scan. Socket index 0 is the lowest bit of a socket mask but SKT 4 in
// the log, and index 3 is SKT 1.
constexpr uint32_t QMP = 26;
// Taken as an end address, this value fails the device-size check instead of being passed over.
constexpr uint32_t UNUSED = Partition::UNUSED;

// The settings go in before the scheme exists, so a test can still change or erase one between the
// constructor and Build.
struct Job : BareScheme {
    explicit Job(const std::vector<Partition>& partitions, const site::Settings& more = {},
                 const TestDevice& device = TestDevice::FullSize())
        : BareScheme(device)
    {
        firmware.settings = PartitionSettings(partitions, more);
    }
};

TEST(QualcommMpf, ProgramsOnlyThePartitionsDataAndErasesEverything)
{
    // A partition selects its length from its start, not its whole range: 380 blocks from 100 give
    // 100-479, though the partition ends at 499.
    Job job({{0, 99, 90}, {100, 499, 380}, {500, 4095, 3500}});
    // A block that was switched off beforehand stays off, which is why 7 is absent from the
    // selection below.
    job.firmware.SectorEnableSet(SECTOR_PROGRAM, 7, 0);
    job.firmware.tracing = true;
    job.Build(QMP);
    EXPECT_EQ(job.Selected(), "0-6 8-89 100-479 500-3999");
    EXPECT_EQ(job.Selected(SECTOR_ERASE), "0-4095");
    // Three partitions are in use, yet there are 16 commits, as many as the table has entries.
    EXPECT_THAT(job.firmware.calls, testing::Contains(HasSubstr("SectorEnableCommit")).Times(16));
}

TEST(QualcommMpf, LeavesOutTheTailAfterTheSixteenthPartition)
{
    std::vector<Partition> partitions;
    // Starts run from 10 to 160, which fills all sixteen entries. The last has 4 data blocks out
    // of 10, so the selection stops at 163.
    for (uint32_t start = 10; start < 170; start += 10)
        partitions.push_back({start, start + 9, start < 160 ? 10u : 4u});
    Job job(partitions);
    job.Build(QMP);
    EXPECT_EQ(job.Selected(), "10-163");
}

TEST(QualcommMpf, SkipsBadBlocksInsideEachPartition)
{
    // Bad blocks count from the start of their own partition. Block 50 lies in neither partition
    // and shifts nothing on socket 1.
    Job job({{100, 199, 90}, {200, 299, 90}});
    job.Build(QMP);
    EXPECT_FALSE(job.Scan({{{100, 101, 150}, {50}, {199, 200}, {}}}));
    EXPECT_EQ(job.FailedSockets(), 0);

    EXPECT_THAT(job.Translate(100), ElementsAre(102, 100, 100, 100));
    EXPECT_THAT(job.Translate(147), ElementsAre(149, 147, 147, 147));
    // The shift on socket 0 grows from 2 to 3 here, because 148 + 2 would be the bad block 150.
    EXPECT_THAT(job.Translate(148), ElementsAre(151, 148, 148, 148));
    // Image block 199 is past the 90 data blocks and still has a translation, which may lie in the
    // next partition: 202 on socket 0. Image block 200 starts afresh at 200 there.
    EXPECT_THAT(job.Translate(199), ElementsAre(202, 199, 201, 199));
    EXPECT_THAT(job.Translate(200), ElementsAre(200, 200, 201, 200));
    EXPECT_THAT(job.Translate(99), Each(NO_BLOCK));
    EXPECT_THAT(job.Translate(300), Each(NO_BLOCK));
}

TEST(QualcommMpf, FailsASocketWithMoreBadBlocksThanReserveButGoesOn)
{
    // The first partition has no reserve and the second has two blocks. Socket 0 loses three
    // blocks of the second and fails; socket 1 loses two, as its bad block 20 is outside; socket 3
    // fails on block 9 alone.
    Job job({{0, 9, 10}, {10, 19, 8}});
    job.Build(QMP);
    EXPECT_FALSE(job.Scan({{{10, 15, 19}, {10, 19, 20}, {}, {9}}}));
    EXPECT_EQ(job.FailedSockets(), 0b1001);
    EXPECT_THAT(job.firmware.event_log,
                ElementsAre(testing::_, "Not enough blocks in partition 1 on SKT 4 \n",
                            "Not enough blocks in partition 0 on SKT 1 \n"));

    // Both scans take a block of the full first partition from all four sockets, yet just the one
    // with block 0 bad returns true. The return value therefore does not say whether sockets have
    // failed; FailedSockets does.
    EXPECT_FALSE(job.Scan({{{1}, {1}, {1}, {1}}}));
    EXPECT_TRUE(job.Scan({{{0}, {0}, {0}, {0}}}));
}

TEST(QualcommMpf, AReserveMayOverlapTheNextPartitionUntilDataIsPushedOntoData)
{
    // The first partition's reserve reaches into the second, which starts at 5. With one bad
    // block, image 3 moves to 4 and is clear of it. With two it lands on 5, where image 5 has
    // data, and socket 1 fails.
    Job job({{0, 9, 4}, {5, 19, 4}});
    job.image->Fill({0, 3}).Fill({5, 5});
    job.Build(QMP);
    job.Scan({{{1}, {1, 2}, {}, {}}});
    EXPECT_EQ(job.FailedSockets(), 0b0010);
    EXPECT_EQ(job.firmware.event_log.back(),
              "Image block 5 would overwrite the data in block 5 on Skt3");
}

TEST(QualcommMpf, RefusesAnUnsoundTableBeforeItSelectsAnything)
{
    // Cases worth noting: an end of 4096 is one past the last block, and it is refused even if the
    // start is unused. An empty table fails as a start beyond its end. An empty entry ahead of a
    // used one is reported as an overlap, so used partitions must come first and in rising order.
    const struct {
        std::vector<Partition> partitions;
        const char* message;
    } cases[] = {
        {{{0, 4096, 10}}, "Partition End Address exceeds device size."},
        {{{0, 9, 5}, {UNUSED, 4096, 0}}, "Partition End Address exceeds device size."},
        {{{0, UNUSED, 10}}, "Partition End Address exceeds device size."},
        {{{10, 9, 0}}, "Partition Start address exceeds end address."},
        {{}, "Partition Start address exceeds end address."},
        {{{0, 9, 11}}, "Partition length exceeds partition size."},
        {{{0, 19, 11}, {10, 29, 5}}, "Partition overlap."},
        {{{20, 29, 5}, {0, 9, 5}}, "Partition overlap."},
        {{{}, {0, 9, 5}}, "Partition overlap."},
        {{{0, 9, 5}, {}, {20, 29, 5}}, "Partition overlap."},
    };
    for (const auto& test : cases) {
        Job job(test.partitions);
        EXPECT_THAT(ErrorOf([&] { job.Build(QMP); }), IsError(553, test.message));
        // The whole device is still selected after the error, so the checks have to run ahead of
        // the first change to the selection.
        EXPECT_EQ(job.Selected(), "0-4095") << test.message;
    }
}

TEST(QualcommMpf, NeedsTheSettingsOfUnusedPartitionsToo)
{
    Job job({{0, 9, 5}});
    job.firmware.settings.erase("QMP Partition 16 Length");
    EXPECT_THAT(ErrorOf([&] { job.Build(QMP); }),
                IsError(553, "Missing parameter: QMP Partition 16 Length"));
}

site::Settings ExtraMark(int valid, int offset, int masks = 0)
{
    // The offset has no effect while the valid flag is 0: an offset of 99, outside a 64-byte spare
    // area, is accepted below.
    return {{"Special BB Mark Valid", valid},
            {"Bad Block Marker Offset", offset},
            {"Bad Block Mark Masks", masks}};
}

TEST(QualcommMpf, BuildsTheMarkTableForThePageAndTheBus)
{
    const TestDevice large;
    const TestDevice small = {.main_bytes = 512, .spare_bytes = 16};
    const TestDevice small_wide = {.main_bytes = 512, .spare_bytes = 16, .bus_width = 16};
    // The masks change the code just on the 16-bit bus with the extra mark valid: 1 gives 3, 2
    // gives 5 and 3 gives 1, at the standard positions as well as the extra one. On the 8-bit bus
    // masks of 2 leave the code at 3. The last spare byte holds 15 in all cases.
    const struct {
        const TestDevice& device;
        site::Settings settings;
        std::map<uint32_t, uint16_t> codes; // those that are not 0
    } cases[] = {
        {large, {}, {{0, 3}, {63, 15}}},
        {large, ExtraMark(0, 99), {{0, 3}, {63, 15}}},
        {large, ExtraMark(1, 62, 2), {{0, 3}, {62, 3}, {63, 15}}},
        {small, {}, {{0, 3}, {5, 3}, {15, 15}}},
        {small_wide, ExtraMark(0, 2, 2), {{0, 1}, {5, 1}, {15, 15}}},
        {small_wide, ExtraMark(1, 2, 1), {{0, 3}, {2, 3}, {5, 3}, {15, 15}}},
        {small_wide, ExtraMark(1, 2, 2), {{0, 5}, {2, 5}, {5, 5}, {15, 15}}},
        {small_wide, ExtraMark(1, 2, 3), {{0, 1}, {2, 1}, {5, 1}, {15, 15}}},
    };
    for (const auto& test : cases) {
        Job job({{0, 9, 5}}, test.settings, test.device);
        ASSERT_TRUE(job.Build(QMP).HasSpecialBBmark());
        std::map<uint32_t, uint16_t> codes;
        for (uint32_t i = 0; i < test.device.spare_bytes; ++i) {
            // The table has one code per spare byte, and zeros are dropped so that the expected
            // maps can stay short.
            if (const uint16_t code = job.scheme->GetSpecialBBmark()[i])
                codes[i] = code;
        }
        EXPECT_EQ(codes, test.codes);
    }
}

TEST(QualcommMpf, RefusesAMarkTableThatCannotBeBuilt)
{
    const auto error_of = [](const site::Settings& settings, const TestDevice& device) {
        Job job({{0, 9, 5}}, settings, device);
        return ErrorOf([&] { job.Build(QMP); });
    };
    // Position 62 is accepted above, while 63 is the last spare byte, whose entry holds 15 in the
    // tables for this page size.
    EXPECT_THAT(error_of(ExtraMark(1, 63), {}), IsError(553, HasSubstr("mark position")));
    EXPECT_THAT(error_of({}, {.main_bytes = 1024}), IsError(553, "Page Size is not supported"));
    EXPECT_THAT(error_of({}, {.bus_width = 32}), IsError(553, HasSubstr("niether 16 nor 8")));
}

TEST(QualcommMpf, RaisesInTheRegisteredFileForEachRefusedBuffer)
{
    for (const uint32_t refused : {1, 2, 3}) {
        Job job({{0, 9, 5}});
        job.firmware.faults.refused_buffer = refused;
        // A derived scheme is built here rather than QMP, so the file name in the error shows
        // which scheme raised it.
        const auto error = ErrorOf([&] { job.Build(167); });
        ASSERT_THAT(error, IsError(553, "Malloc is not successful."));
        EXPECT_STREQ(error->file, "BBMgr_HarmanMPF_V21");
    }
}

TEST(QualcommMpf, TheBroadcomVariantAddsOnlyConsoleLines)
{
    Job job({{0, 9, 5}});
    // The object has been told to delete itself, so the job's pointer is cleared before the job is
    // used further.
    job.Build(231).DeleteObj();
    job.scheme = nullptr;
    EXPECT_THAT(job.Console(),
                HasSubstr("BBMgr_QMP_BRCM_ECC construct\nBBMgr_QMP_BRCM_ECC Initialize()\n"));
    // C++ runs destructors from the derived class to the base, which fixes the order of these
    // lines.
    EXPECT_THAT(job.Console(),
                testing::EndsWith("BBMgr_QMP_BRCM_ECC Destruct()\nBBMgr_QualcommMPF: dtor\n"
                                  "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"));
}

} // namespace
