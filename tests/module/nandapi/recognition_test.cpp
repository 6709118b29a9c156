// Which engine the driver finds, its self tests, and what it leaves behind.
#include "module/frame/LM_Phapi.h"
#include "module/frame/Text.h"
#include "tests/module/nandapi/DriverBench.h"

using namespace testing;

namespace {

// Each capability is a bit of its own, so a set of them fits in one int and a failed comparison
// shows the whole set.
enum Capability { SEQUENCER = 1, STREAM = 2, EXT_PINS = 4, RECORDS = 8 };

int CapabilitiesOf(const NANDHardwareAPI& driver)
{
    // A bool times its bit gives the bit or 0, and the products are formed before they are joined.
    // A driver with a sequencer and records gives 1 | 8 = 9.
    return driver.SpeedUpInstalled() * SEQUENCER | driver.IsTWSupported() * STREAM |
           driver.IsDUTSpecificCESupported() * EXT_PINS | driver.HasBitErrorRecords() * RECORDS;
}

TEST(Recognition, EveryFamilyIsNamedAndThoseWithASequencerAreTested)
{
    // Revision matters only together with the version: 0xF111 gains external pins between
    // revisions 4 and 5, while 0xF112 has none even at 7. The rows with an empty log are accepted
    // too, with no capabilities and nothing but the version line.
    const struct {
        uint16_t version;
        uint8_t revision;
        int capabilities;
        const char* log;
    } engines[] = {
        {0x0008, 9, 0, "Using standard FPGA (0x8)\n"},
        {0x0FFF, 0, 0, "Using standard FPGA (0xFFF)\n"},
        {0xF019, 5, 0, "Using Nandx16 TSOP FPGA (0xF019)\n"},
        {0x1000, 5, 0, ""},
        {0xF113, 5, 0, ""},
        {0xF110, 3, SEQUENCER, "Using Nand accelerated FPGA (0xF110; revision 3)\n"},
        {0xF111, 4, SEQUENCER, "Using Nand accelerated FPGA (0xF111; revision 4)\n"},
        {0xF111, 5, SEQUENCER | EXT_PINS, "Using Nand accelerated FPGA (0xF111; revision 5)\n"},
        {0xF116, 2, SEQUENCER | RECORDS, "Using Nand accelerated FPGA (0xF116; revision 2)\n"},
        {0xF112, 2, SEQUENCER | STREAM, "Using Nand-TW FPGA (0xF112; revision 2)\n"},
        {0xF112, 7, SEQUENCER | STREAM, "Using Nand-TW FPGA (0xF112; revision 7)\n"},
        {0xF117, 1, SEQUENCER | STREAM | RECORDS, "Using Nand-TW FPGA (0xF117; revision 1)\n"},
    };
    for (const auto& engine : engines) {
        const std::string version =
            Text("FPGA version (0x%X; revision %d)\n", engine.version, engine.revision).c_str();
        SCOPED_TRACE(version);
        DriverBench bench(engine.version, engine.revision);

        EXPECT_EQ(bench.Initialize(), std::nullopt);
        EXPECT_EQ(CapabilitiesOf(bench.driver), engine.capabilities);
        // The version line comes first for every engine, whether or not a name follows.
        EXPECT_EQ(EventLogOf(bench.firmware), version + engine.log);
        // The self tests announce themselves on the console. Every row with any capability also
        // has SEQUENCER, so comparing with 0 is enough to ask for a sequencer.
        EXPECT_EQ(bench.Console().find("FPGARegisterTest\nFPGATest_BRAM\n") != std::string::npos,
                  engine.capabilities != 0);
        EXPECT_THAT(bench.fpga.StrayAccesses(), IsEmpty());
    }
}

TEST(Recognition, EnginesThatAreTooOldAreRefused)
{
    // Each row is one step below the oldest engine accepted above: 0x0008, revision 3 of 0xF110
    // and revision 2 of 0xF112. The capabilities show how far recognition had come: the last
    // engine already counts as having a sequencer when it is refused, but not yet a stream.
    const struct {
        uint16_t version;
        uint8_t revision;
        ErrorMatcher error;
        int capabilities;
    } engines[] = {
        {0x0007, 0, IsDriverError(553, 218, "wrong FPGA version"), 0},
        {0xF110, 2, IsDriverError(32, 247, "obsolete FPGA revision 0x2"), 0},
        {0xF112, 1, IsDriverError(32, 268, "obsolete FPGA revision 0x1"), SEQUENCER},
    };
    for (const auto& engine : engines) {
        DriverBench bench(engine.version, engine.revision);
        EXPECT_THAT(bench.Initialize(), engine.error);
        EXPECT_EQ(CapabilitiesOf(bench.driver), engine.capabilities);
    }
}

TEST(SelfTest, AStuckRegisterBitIsNamedByItsCode)
{
    // A fault is an address, the bits that always read 1 and the bits that always read 0. The
    // compare register has code 1, the registers of ById follow with 2 plus their index, so index
    // 3 gives 5, and codes 6 and 7 close the list.
    const struct {
        site::StuckBits stuck;
        const char* message;
    } faults[] = {
        {{reg::COMPARE, 0x8000, 0}, "FPGARegisterTest failed - code 1\n"},
        {{reg::ById(0), 0, 0x0001}, "FPGARegisterTest failed - code 2\n"},
        {{reg::ById(3), 0x0100, 0}, "FPGARegisterTest failed - code 5\n"},
        {{reg::DATA_ENABLE, 0, 0x0400}, "FPGARegisterTest failed - code 6\n"},
        {{reg::AUX_CONTROL, 0x0080, 0}, "FPGARegisterTest failed - code 7\n"},
    };
    for (const auto& fault : faults) {
        DriverBench bench(ACCELERATED);
        bench.fpga.Faults() = {fault.stuck};
        EXPECT_THAT(bench.Initialize(), IsDriverError(32, 2251, fault.message));
    }
}

TEST(SelfTest, ABadBlockRamWordIsNamedByItsCode)
{
    // The address phase's words stay below 2^23, so only the data phase finds a top bit stuck low.
    constexpr uint32_t TOP_BIT = 0x80000000;
    // Codes from 50 up belong to the data phase of the accelerated engine. The streaming engine
    // numbers its phases 2 and 3: at the same word, bit 0 stuck low is found in the address phase,
    // while the top bit passes that phase and fails the next.
    const struct {
        uint16_t version;
        site::StuckBits stuck;
        int code;
    } faults[] = {
        {ACCELERATED, {reg::FIRST_RAM + 0x1FFC, 0, 1}, 1},
        {ACCELERATED, {reg::SECOND_RAM + 0x1FFC, TOP_BIT, 0}, 2},
        {ACCELERATED, {reg::FIRST_RAM + 8, 0, TOP_BIT}, 50},
        {ACCELERATED, {reg::ADDRESS_WORDS + 0x3C, 1, 0}, 51},
        {ACCELERATED, {reg::SECOND_RAM + 8, 0, TOP_BIT}, 52},
        {STREAMING, {reg::PAGE_RAM + 0x47FC, 0, 1}, 2},
        {STREAMING, {reg::PAGE_RAM + 0x47FC, 0, TOP_BIT}, 3},
    };
    for (const auto& fault : faults) {
        DriverBench bench(fault.version);
        bench.fpga.Faults() = {fault.stuck};
        EXPECT_THAT(
            bench.Initialize(),
            IsDriverError(32, 2430,
                          Text("Reset to solve: BRAM failed - code %d", fault.code).c_str()));
    }
}

TEST(SelfTest, PassesOverWhatTheEngineLacksAndLeavesNoTrace)
{
    DriverBench bench(ACCELERATED, 3);
    bench.driver.Initialize(&bench.firmware, true);
    // Neither fault may be reported at this revision. A bad word in the second RAM gives code 2 or
    // 52 in the test above, but here the self test leaves that RAM out.
    bench.fpga.Faults() = {{reg::AUX_CONTROL, 0, 0xFF00}, {reg::SECOND_RAM, 1, 0}};
    // Values other than zero tell restoring from clearing: the registers must come back as they
    // were, whereas the RAM words are left at zero.
    bench.fpga.Write16(reg::COMPARE, 0x1357);
    bench.fpga.Write16(reg::ById(2), 0x2468);

    EXPECT_EQ(bench.Initialize(), std::nullopt);
    EXPECT_EQ(bench.fpga.Read16(reg::COMPARE), 0x1357);
    EXPECT_EQ(bench.fpga.Read16(reg::ById(2)), 0x2468);
    EXPECT_EQ(bench.fpga.Read32(reg::FIRST_RAM + 0x1FFC), 0u);
    EXPECT_EQ(bench.fpga.Read32(reg::ADDRESS_WORDS + 0x3C), 0u);
}

TEST(SelfTest, ARefusedBufferIsAnError)
{
    DriverBench bench(ACCELERATED);
    // The block RAM test borrows a buffer from the firmware. A refusal ends the set-up with error
    // 553, unlike the 32 of a faulty engine.
    bench.firmware.faults.refused_buffer = 1;
    EXPECT_THAT(bench.Initialize(), IsDriverError(553, 2270, "FPGATest_BRAM: not enough memory"));
}

TEST(SelfTest, AResetThatDoesNotTakeIsAnError)
{
    DriverBench bench(ACCELERATED);
    // The first set-up runs on a healthy engine, so that the faults below meet only the reset.
    bench.Initialize();
    const struct {
        site::StuckBits stuck;
        ErrorMatcher error;
    } faults[] = {
        {{reg::SEQ_CONTROL, 0x01}, IsDriverError(32, 1718, "Clear: SM busy fail")},
        {{reg::SEQ_CONTROL, 0x10}, IsDriverError(32, 1721, "Clear: SM reset failed")},
        {{reg::SEQ_COMPARE_QUEUE, 2},
         IsDriverError(32, 1724, "Clear: Compare result reset failed")},
        {{reg::SEQ_BIT_ERRORS, 2}, IsDriverError(32, 1727, "Clear: BitError result reset failed")},
        {{reg::PIN_MUX, 2}, IsDriverError(32, 1778, "SetFPGADefaults: Register reset fail")},
    };
    for (const auto& fault : faults) {
        // Assigning replaces the previous fault, so each reset fails for one reason. The first
        // four errors come from Clear, which SetFPGADefaults runs before it checks its own
        // registers.
        bench.fpga.Faults() = {fault.stuck};
        EXPECT_THAT(ErrorOf([&] { bench.driver.SetFPGADefaults(); }), fault.error);
    }
}

TEST(DriverLife, TheEndRestoresTheEngineAndThePool)
{
    DriverBench bench(ACCELERATED);
    // The test owns this driver instead of using the bench's, because it has to see what DeleteObj
    // does.
    NANDHardwareAPI* driver = NANDHardwareAPI::CreateObj();
    driver->Initialize(&bench.firmware, true);
    driver->InitPins(PIN_CE, PIN_ADX6, PIN_ADX7, PIN_ADX5, PIN_ADX4);
    driver->SM_SetSwitchMask(2, 1);
    // One pool buffer is held for as long as the initialized driver lives.
    EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 1u);
    // Tracing begins after the set-up, so the one call listed is made by the deletion itself.
    bench.firmware.tracing = true;

    NANDHardwareAPI::DeleteObj(driver);
    EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 0u);
    EXPECT_THAT(bench.firmware.calls, ElementsAre("BusTimingSet(0)"));
    // The set-up above turned on the pin mode and the switch; after the deletion nothing of it may
    // remain in these registers.
    for (const uint32_t address :
         {reg::MODE, reg::SWITCH_ADDRESS, reg::SEQ_CONTROL, reg::STREAM_CONTROL})
        EXPECT_EQ(bench.fpga.Read32(address), 0u) << std::hex << address;
}

TEST(DriverLife, EndsQuietlyWithoutFirmwareAndOnABrokenEngine)
{
    DriverBench bench(ACCELERATED);
    NANDHardwareAPI* driver = NANDHardwareAPI::CreateObj();
    // Without firmware the result is 1 and no exception, and deleting such a driver prints
    // nothing.
    EXPECT_EQ(driver->Initialize(nullptr, false), 1);
    NANDHardwareAPI::DeleteObj(driver);
    EXPECT_EQ(bench.Console(), "");

    driver = NANDHardwareAPI::CreateObj();
    // The first fault makes the self test fail inside Initialize. The second makes the sequencer
    // look busy for ever, so the reset during deletion fails as well.
    bench.fpga.Faults() = {{reg::COMPARE, 1}, {reg::SEQ_CONTROL, 1}};
    EXPECT_THAT(ErrorOf([&] { driver->Initialize(&bench.firmware, false); }), IsError(32));
    NANDHardwareAPI::DeleteObj(driver);
    // The failure during deletion goes to the console and does not leave DeleteObj as an
    // exception. The pool buffer is given back all the same.
    EXPECT_THAT(bench.Console(), EndsWith("Error at NANDAPI line 1718: Clear: SM busy fail\n"));
    EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 0u);
}

} // namespace
