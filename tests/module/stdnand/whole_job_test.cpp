// Whole jobs: every engine leaves the same bytes and gives the same verdicts.
#include "tests/module/stdnand/ScriptedSite.h"

using namespace site;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

// Socket 0 has no bad block, socket 1 has block 2, socket 2 blocks 1 and 2, socket 3 block 5.
constexpr uint32_t PLACES[MAX_SOCKET_NUM][6] = {
    {0, 1, 2, 3, 4, 5}, {0, 1, 3, 4, 5, 6}, {0, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 6}};

void InsertPartsWithBadBlocks(TestSite& site)
{
    site.Insert(1, site.device.Part({.bad_blocks = {2}}));
    site.Insert(2, site.device.Part({.bad_blocks = {1, 2}}));
    site.Insert(3, site.device.Part({.bad_blocks = {5}}));
}

void ExpectImageIn(const TestSite& site, uint32_t socket)
{
    SCOPED_TRACE(testing::Message() << "socket index " << socket);
    for (uint32_t block = 0; block < std::size(PLACES[socket]); ++block)
        EXPECT_TRUE(site.Holds(socket, PLACES[socket][block], block));

    const NandRecords& records = site.Part(socket).Records();
    EXPECT_THAT(records.double_programs, IsEmpty());
    EXPECT_THAT(records.bad_block_programs, IsEmpty());
    EXPECT_THAT(records.bad_block_erases, IsEmpty());
}

TestDevice ShortBlocksWith(const std::function<void(TestDevice&)>& change)
{
    TestDevice device = SHORT_BLOCKS;
    change(device);
    return device;
}

void MakePagesSmall(TestDevice& device)
{
    device.pages_per_block = 32;
    device.main_bytes = 512;
    device.spare_bytes = 16;
}

const std::pair<const char*, std::function<void(TestDevice&)>> DEVICES[] = {
    {"plain", [](TestDevice&) {}},
    {"dedicated pins", [](TestDevice& device) { device.legacy_pins = false; }},
    {"16 bits", [](TestDevice& device) { device.bus_width = 16; }},
    {"small pages", MakePagesSmall},
    {"small pages of 16 bits",
     [](TestDevice& device) {
         MakePagesSmall(device);
         device.bus_width = 16;
     }},
    {"two dies", [](TestDevice& device) { device.dies = 2; }},
    {"every quirk",
     [](TestDevice& device) {
         device.reserved2 = RSV2_IRQ_OFF_DATA | RSV2_IRQ_OFF_ADDR | RSV2_STATUS_EACH_PAGE |
                            RSV2_CE_PULSE_AFTER_CMD;
         device.reserved3 = RSV3_RESET_BEFORE_PROGRAM | RSV3_RESET_BEFORE_READ |
                            RSV3_RESET_AFTER_VERIFY_BLOCK | RSV3_FF_BEFORE_DUT_CHANGE;
         device.reserved4 = RSV4_REISSUE_CMD | RSV4_IRQ_OFF_READ_DATA;
     }},
};

} // namespace

ON_EACH_ENGINE(WholeJob);

TEST_P(WholeJob, PutsTheImageIntoTheGoodBlocksOfEachPartAndReadsItBack)
{
    for (const auto& [name, change] : DEVICES) {
        SCOPED_TRACE(name);
        ScriptedSite site(GetParam(), ShortBlocksWith(change));
        InsertPartsWithBadBlocks(site);

        ASSERT_THAT(site.RunJob(), AllPass());
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
            ExpectImageIn(site, socket);

        ASSERT_THAT(site.RunJob({Operation::Verify, Operation::Read}), AllPass());
        PageBytes written(site.image->OffsetOf(ScriptedSite::DATA_BLOCKS.last + 1));
        PageBytes read(written.size());
        site.image->Read(0, written);
        site.ReadBack().Read(0, read);
        EXPECT_TRUE(read == written);
    }
}

TEST_P(WholeJob, GivesEachSocketItsOwnPageAndLeavesOutThoseWithoutOne)
{
    for (const auto& [name, change] : DEVICES) {
        SCOPED_TRACE(name);
        ScriptedSite site(GetParam(), ShortBlocksWith(change));
        InsertPartsWithBadBlocks(site);
        site.GiveOwnPage(4, 0);
        site.GiveOwnPage(4, 2, 0b0101);
        site.GiveOwnPage(4, 3, 0b0000);

        ASSERT_THAT(site.RunJob(), AllPass());
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
            const uint32_t block = PLACES[socket][4];
            EXPECT_EQ(site.PageOf(socket, block, 0), site.OwnPage(socket));
            EXPECT_EQ(site.PageOf(socket, block, 1), site.image->Page(4, 1));
            if (socket % 2 == 0)
                EXPECT_EQ(site.PageOf(socket, block, 2), site.OwnPage(socket));
            else
                EXPECT_FALSE(site.Part(socket).Programmed(block, 2));
            EXPECT_FALSE(site.Part(socket).Programmed(block, 3));
            EXPECT_EQ(site.PageOf(socket, block, 4), site.image->Page(4, 4));

            // With two dies the sockets' blocks lie on different ones.
            EXPECT_THAT(site.Part(socket).Records().double_programs, IsEmpty());
        }
    }
}

TEST_P(WholeJob, AFaultyPartFailsAloneAndTheOthersAreFinished)
{
    const struct {
        const char* name;
        std::function<void(NandConfig&)> spoil;
        const char* verdict;
    } FAULTS[] = {
        {"wrong ID",
         [](NandConfig& part) {
             part.id = {0x01, 0xDA};
         },
         "fail idcheck"},
        {"erase", [](NandConfig& part) { part.faults.failing_erase = {3}; }, "fail erase"},
        {"program",
         [](NandConfig& part) {
             part.faults.failing_program = {{3, 2}};
         },
         "fail program at block 3"},
        {"bit error",
         [](NandConfig& part) {
             part.faults.flipped_bits = {{3, 2, 2111, 7}};
         },
         "fail verify at block 3 page 2"},
        {"hangs in a program",
         [](NandConfig& part) {
             part.faults.hanging_program = {{3, 2}};
         },
         "fail program at block 3"},
        {"hangs in a read",
         [](NandConfig& part) {
             part.faults.hanging_read = {{3, 2}};
         },
         ByEngine("fail read at block 3 page 2", "fail verify at block 3 page 2",
                  "fail verify at block 3 page 2")},
        {"never ready", [](NandConfig& part) { part.faults.stuck_busy = true; }, "fail"},
        {"too many bad blocks",
         [](NandConfig& part) {
             part.faults.bad_blocks = {1, 4, 7};
         },
         "fail read"},
    };

    for (const auto& fault : FAULTS) {
        SCOPED_TRACE(fault.name);
        ScriptedSite site(GetParam());
        InsertPartsWithBadBlocks(site);
        NandConfig part = site.device.Part();
        fault.spoil(part);
        site.Insert(0, part);

        EXPECT_THAT(site.RunJob({Operation::IdCheck, Operation::Erase, Operation::Program,
                                 Operation::Verify}),
                    FailsOnly(0, StartsWith(fault.verdict)));
        for (uint32_t socket = 1; socket < MAX_SOCKET_NUM; ++socket)
            ExpectImageIn(site, socket);
    }
}

TEST_P(WholeJob, AStopAtAnyPointEndsCleanlyAndTheJobCanBeRunAgain)
{
    ScriptedSite site(GetParam());
    InsertPartsWithBadBlocks(site);
    site.Select({{0, 11}}); // erasing goes by device blocks
    site.script.pre_programmed = {4};
    site.firmware.settings["forcely close safety ID check"] = 1;

    ASSERT_THAT(site.ProgramAndVerify(), AllPass());
    const uint32_t checks = site.firmware.stop_checks;
    uint32_t stops = 0;
    for (uint32_t check = 1; check <= checks; ++check) {
        SCOPED_TRACE(testing::Message() << "stop at check " << check);
        site.firmware.faults.stop_at_check = site.firmware.stop_checks + check;
        const JobResult result = site.ProgramAndVerify();

        EXPECT_FALSE(result.error) << result;
        EXPECT_THAT(site.firmware.failures, IsEmpty());
        EXPECT_TRUE(NothingCutOff(site));
        stops += result.stopped;
    }
    EXPECT_EQ(stops, checks);

    site.firmware.faults.stop_at_check = 0;
    ASSERT_THAT(site.ProgramAndVerify(), AllPass());
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        ExpectImageIn(site, socket);
}

TEST_P(WholeJob, DeselectedBlocksAndThoseBeyondTheSchemesCountAreLeftAlone)
{
    ScriptedSite site(GetParam());
    site.image->Fill({0, 11});
    site.Select({{1, 1}, {3, 4}, {9, 11}});

    ASSERT_THAT(site.RunJob(), AllPass());
    for (const uint32_t block : {1, 3, 4, 9})
        EXPECT_TRUE(site.Holds(2, block, block));
    for (const uint32_t block : {0, 2, 5, 10, 11})
        EXPECT_TRUE(site.IsErased(2, block));
}
