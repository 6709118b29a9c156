// The power cycle, and the identification of the parts.
#include "tests/module/stdnand/OwnScheme.h"

using namespace testing;
using namespace AlgorithmTypes;
using site::Engine;
using site::FailureReport;
using site::Operation;

namespace {

void InsertWithId(TestSite& site, uint32_t socket, std::vector<uint8_t> id)
{
    site::NandConfig part = site.device.Part();
    part.id = std::move(id);
    site.Insert(socket, part);
}

TEST(Power, WriteProtectionHoldsWhileTheSuppliesChange)
{
    for (const bool vih_first : {false, true}) {
        TestSite site(WithFlags(TINY, 0, 0, vih_first ? RSV4_VIH_FIRST : 0), Engine::Cpu);
        // This runs before the tracing starts, so that the list below holds the calls of the power
        // cycle alone.
        site.Initialize();
        site.firmware.tracing = true;
        site.RunJob({});

        const char* const vcc = "VccSet(330, 0)";
        const char* const vih = "VihSet(300, 0)";
        // Pin 12 is low before the first supply comes on, goes high only when the last one is set,
        // and is low again before the first goes off. The flag swaps just the first two supplies.
        // The two pairs of scan notifications belong to the scans after power up and before power
        // down.
        EXPECT_THAT(site.firmware.calls,
                    ElementsAre("PinGroupInit(16)", "PinSet(12, 0)", "PinSet(179, 0)",
                                vih_first ? vih : vcc, vih_first ? vcc : vih, "VppSet(800, 1)",
                                "PinSet(12, 1)", "PinSet(179, 0)", "PowerStateNotify(1)",
                                "BBScanNotify(0)", "BBScanNotify(1)", "BBScanNotify(0)",
                                "BBScanNotify(1)", "PinSet(12, 0)", "PowerStateNotify(0)",
                                "VccSet(0, 0)", "VppSet(0, 0)", "VihSet(0, 1)"));
    }
}

// Shared by the scheme, which appends to it, and the test, which compares it. The first
// notification of a power cycle assigns instead of appending, so each job starts with a new
// record.
std::string told;

struct Listener : BBMgr_Skip {
    using BBMgr_Skip::BBMgr_Skip;
    void ResetVariantBeforeBBScan() override { told = "scan"; }
    void NewDevicesNotify() override { told += ", new"; }
    int ReportBadBlock(uint16_t sockets, uint32_t block) override
    {
        told += ", " + std::to_string(block) + " on " + std::to_string(sockets);
        // Anything but 0 refuses the block and ends the power up with an error.
        return block == 13;
    }
    int ReportBackBadBlock(uint8_t* info) override
    {
        // The table has one byte for each block, with a bit for each socket on which it is bad.
        // Block 3 is bad on sockets 1 and 3, which gives 0b1010, or 10.
        told += ", table " + std::to_string(info[3]);
        return 0;
    }
    void PostBadBlockInfo() override { told += ", post"; }
    bool BadBlocksReadNotify() override
    {
        told += ", read";
        return false;
    }
    void CleanUpGetBlocksToMarkBad(int*, uint32_t**) override { told += ", clean up"; }
};

TEST(Power, TheSchemeHearsOfTheBadBlocksInOrderAndMayRefuseOne)
{
    TestSite site(TINY, Engine::Cpu);
    UseOwnScheme<Listener>(site);
    site.Insert(1, TINY.Part({.bad_blocks = {3, 9}}));
    site.Insert(3, TINY.Part({.bad_blocks = {3}}));
    EXPECT_EQ(site.RunJob({}).Passed(), ALL_SOCKETS);
    EXPECT_EQ(told, "scan, new, 3 on 10, 9 on 2, table 10, post, read, clean up");

    site.Insert(1, TINY.Part({.bad_blocks = {13, 14}}));
    EXPECT_THAT(site.RunJob({}).error, IsError(553, "Unknown error calling ReportBadBlock"));
    // Blocks are reported in rising order, so the refusal of 13 comes before 14 is mentioned. The
    // table and the later notifications are dropped as well, but the clean-up must still happen.
    EXPECT_EQ(told, "scan, new, 3 on 8, 13 on 2, clean up");
}

// Each case breaks a different step of the power up: the reset, the scan for marks and the
// judgement of the number of bad blocks. Among other parts this costs only socket 2 its verdict,
// but with no other part left the same fault becomes an error with the message of that step.
TEST(Power, AFaultyPartFailsAloneAndTheLastOneIsAnError)
{
    const std::pair<site::NandFaults, const char*> cases[] = {
        {{.stuck_busy = true}, "Unknown error calling ResetDie"},
        {{.hanging_read = {{5, 1}}}, "Unknown error calling BadBlockMemUpdate"},
        {{.bad_blocks = {1, 2, 3, 4, 5}},
         "unexpected number or position of bad blocks see eventlog"},
    };
    for (const auto& [faults, message] : cases) {
        TestSite site(TINY, Engine::Cpu);
        site.Insert(2, TINY.Part(faults));
        const site::JobResult result = site.RunJob({Operation::IdCheck});
        EXPECT_EQ(result.Passed(), 0b1011) << message;
        EXPECT_EQ(result.verdicts[2].op, READ);

        for (const uint32_t socket : {0, 1, 3})
            site.TakeOut(socket);
        EXPECT_THAT(site.RunJob({}).error, IsError(553, message));
    }
}

TEST(Power, AMarkThatChangedDuringTheCycleFailsItsSocket)
{
    enum Excuse { NONE, STOPPED, SWITCHED_OFF };
    for (const Excuse excuse : {NONE, STOPPED, SWITCHED_OFF}) {
        TestSite site(TINY, Engine::Cpu);
        site.firmware.settings["Check BB Marker In DataFile"] = excuse != SWITCHED_OFF;
        site.firmware.settings["Debug Messages in Eventlog"] = 1;
        site.PowerUp();
        // The mark appears after the first scan, so only the comparison with the second scan at
        // power down can notice it.
        site.Part(0).MarkBad(7);
        // A stop request excuses the difference, just as switching the check off does. The bit
        // error line is expected in all three cases.
        site.firmware.RequestStop(excuse == STOPPED);
        site.PowerDown();

        EXPECT_THAT(site.EventLog(), HasSubstr("BitErrors Skt4-> 1:000 2:000 3:000 4:000"));
        if (excuse == NONE) {
            EXPECT_THAT(site.EventLog(), HasSubstr("Info: Block 7 was 0x0, now it's 0x1"));
            EXPECT_THAT(site.firmware.failures, ElementsAre(FailureReport{READ, 0b0001, 0, 0}));
        } else {
            EXPECT_THAT(site.firmware.failures, IsEmpty());
        }
    }
}

struct RaisesOnBlockTwo : BBMgr_Skip {
    using BBMgr_Skip::BBMgr_Skip;
    void BlockNumTranslate(uint32_t block, uint32_t* phys) override
    {
        // Blocks 0 and 1 go through first, so the error arrives while the blank check is under
        // way.
        if (block == 2)
            m_flashapi_p->ExceptionThrow(40, 1, "OwnScheme", nullptr);
        BBMgr_Skip::BlockNumTranslate(block, phys);
    }
};

TEST(Power, PowerDownTakesTheBusBackFromAnInterruptedSequencer)
{
    TestSite site(TINY, Engine::Sequencer);
    UseOwnScheme<RaisesOnBlockTwo>(site);
    site.PowerUp();
    EXPECT_THAT(ErrorOf([&] { site.Algorithm().BlankCheck(); }), IsError(40));

    // Only a second scan that reaches the parts can find this.
    site.Part(3).MarkBad(7);
    site.PowerDown();
    // The report for socket 3 proves that the scan at power down could read the parts again,
    // although the sequencer was interrupted in the middle of its work.
    EXPECT_THAT(site.firmware.failures, ElementsAre(FailureReport{READ, 0b1000, 0, 0}));
}

TEST(Power, TheSuppliesGoOffEvenWhenTheSecondScanRaisesAnError)
{
    TestSite site(TINY_SMALL_PAGE_X16, Engine::Cpu);
    site.PowerUp();
    // Changed only after the power up, so that the first scan succeeds and the second one, during
    // power down, is the one that raises the error.
    site.firmware.settings["Bad Block Flag Type"] = 1;
    site.firmware.tracing = true;
    EXPECT_THAT(ErrorOf([&] { site.Algorithm().PowerDown(); }),
                IsError(552, "Cannot find Special BB mark"));
    // This is the last call of a normal power cycle too, so the switching off ran to its end
    // despite the error.
    EXPECT_EQ(site.firmware.calls.back(), "VihSet(0, 1)");
}

TEST(Identification, TheSafetyCheckFailsWrongPartsAndNamesTheirSockets)
{
    TestSite site(TINY, Engine::Cpu);
    // Socket 0 has the right maker byte 0x01 but the wrong second byte, and socket 3 the reverse.
    // The reports therefore differ in address, which is the position of the byte, and give the
    // expected value. The event log counts sockets from 1, so 0 and 3 appear as 1 and 4.
    InsertWithId(site, 0, {0x01, 0xDA});
    InsertWithId(site, 3, {0x2C, 0xDC});
    EXPECT_EQ(site.RunJob({Operation::IdCheck}).Passed(), 0b0110);
    EXPECT_THAT(site.firmware.failures, ElementsAre(FailureReport{IDCHECK, 0b1000, 0, 0x01},
                                                    FailureReport{IDCHECK, 0b0001, 1, 0xDC}));
    EXPECT_THAT(site.firmware.event_log,
                Contains("StdNand::IDCheckLoop(): failed on socket(s): 1, 4, "));
}

TEST(Identification, OnlyTheFirmwaresCheckComparesExtraIdsAndItEndsWithTheLastSocket)
{
    TestSite site(TINY, Engine::Cpu);
    site.firmware.settings["forcely close safety ID check"] = 1;
    site.firmware.settings["extra ID: check extra IDs"] = 2;
    site.firmware.settings["extra ID: 1th ID value"] = 0x90;
    site.firmware.settings["extra ID: 2th ID value"] = 0x95;
    // This part has the right extra IDs but the wrong first byte. It is out before the extra IDs
    // are compared and so gets a single report.
    InsertWithId(site, 0, {0x2C, 0xDC, 0x90, 0x95});
    InsertWithId(site, 1, {0x01, 0xDC, 0x90, 0x15});
    site.PowerUp();
    EXPECT_THAT(site.firmware.failures, IsEmpty());

    EXPECT_FALSE(site.Algorithm().IDCheck());
    // Sockets 2 and 3 lack the first extra ID and drop out at 0xED00. Socket 1 has it but fails on
    // the second at 0xED01, which leaves no socket and makes the check return false.
    EXPECT_THAT(site.firmware.failures, ElementsAre(FailureReport{IDCHECK, 0b0001, 0, 0x01},
                                                    FailureReport{IDCHECK, 0b1100, 0xED00, 0x90},
                                                    FailureReport{IDCHECK, 0b0010, 0xED01, 0x95}));
}

TEST(Identification, EachDieMustAnswerWithItsOwnId)
{
    TestSite site(TINY_TWO_DIES, Engine::Cpu);
    site::NandConfig twins = TINY_TWO_DIES.Part();
    // Both dies answer with 0xDC, but the second one should give 0xDD. A check that looked at the
    // first die alone would pass this part.
    twins.die_device_ids = {0xDC, 0xDC};
    site.Insert(1, twins);
    EXPECT_EQ(site.RunJob({Operation::IdCheck}).Passed(), 0b1101);
    EXPECT_THAT(site.firmware.failures, ElementsAre(FailureReport{IDCHECK, 0b0010, 1, 0xDD}));
}

TEST(Identification, AWidePartMayBeKnownByTheLowBytesAlone)
{
    for (const bool low_byte : {false, true}) {
        TestSite site(WithFlags(TINY_X16, low_byte ? RSV2_ID_LOW_BYTE : 0), Engine::Cpu);
        // The high byte 0x55 does not match the parts, while the low byte 0xDC does. With the flag
        // only the low byte counts and all sockets pass; without it the whole word is compared and
        // none does.
        site.firmware.settings["SFSPCFY: device_id"] = 0x55DC;
        EXPECT_EQ(site.RunJob({Operation::IdCheck}).Passed(), low_byte ? ALL_SOCKETS : 0);
    }
}

} // namespace
