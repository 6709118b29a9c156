// Pages programmed and compared by the sequencer.
#include "tests/module/nandapi/DriverBench.h"

using namespace testing;

namespace {

TEST(Sequencer, BothSlotsProgramAndCompareInEveryRamLayout)
{
    // The low half of second_slot_start is the length in units, 0x840 = 2112 bytes or 0x420 = 1056
    // words. The upper half changes with the RAM layout and the bus width, so a wrong layout shows
    // there even if the data happen to arrive.
    const struct {
        uint16_t version;
        uint8_t revision;
        uint32_t bus_width;
        uint32_t second_slot_start;
    } engines[] = {
        {ACCELERATED, 3, 8, 0x30000840}, {ACCELERATED, 3, 16, 0x28000420},
        {ACCELERATED, 4, 8, 0x60000840}, {ACCELERATED, 4, 16, 0x30000420},
        {STREAMING, 2, 8, 0x30000840},   {STREAMING, 2, 16, 0x28000420},
    };
    const Page pages[] = {TestPage(0), TestPage(1)};
    for (const auto& engine : engines) {
        SCOPED_TRACE(Message() << "engine " << &engine - engines);
        DriverBench bench(engine.version, engine.revision, engine.bus_width);
        NANDHardwareAPI& driver = bench.driver;
        bench.Start(/*legacy_pins=*/engine.bus_width == 8);
        driver.SM_SetSwitchMask(2, 1);

        bench.LoadSlot(0, pages[0], false);
        driver.SM_DataWriteBuff8(bench.Units(), false);
        bench.LoadSlot(1, pages[1], true); // while the first is in use
        // The first result is collected before the second slot is started. Loading the other slot
        // in the meantime must not disturb the page being programmed.
        EXPECT_EQ(driver.SM_ProgData_GetResult(), 0);
        driver.SM_DataWriteBuff8(bench.Units(), true);
        EXPECT_EQ(driver.SM_ProgData_GetResult(), 0);
        // The register still holds the start word of the second slot, as no other operation has
        // begun since.
        EXPECT_EQ(bench.fpga.Read32(reg::SEQ_START), engine.second_slot_start);
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
            EXPECT_EQ(bench.Stored(socket, 0), pages[0]);
            EXPECT_EQ(bench.Stored(socket, 1), pages[1]);
        }

        // Only page 1 gets wrong bits, in its first and last byte. Page 0 is then compared from
        // the second slot and page 1 from the first, the reverse of how they were programmed.
        bench.Flip(0, 1, 0, 0x01);
        bench.Flip(2, 1, DriverBench::PAGE_BYTES - 1, 0x80);
        EXPECT_EQ(bench.SequencerCompare(0, pages[0], true), 0);
        EXPECT_EQ(bench.SequencerCompare(1, pages[1], false), 0b0101);

        // The processor has the lines again.
        driver.SM_ResetSwitchMask();
        bench.OpenRead(0);
        EXPECT_EQ(engine.bus_width == 8 ? driver.DataCompareBuff8(pages[0].data(), 2112)
                                        : driver.DataCompareBuff16(pages[0].data(), 1056),
                  0);
        EXPECT_THAT(bench.fpga.StrayAccesses(), IsEmpty());
    }
}

TEST(Sequencer, OnlySomeEnginesCanDelayTheirBusyPolls)
{
    // Whether the delay exists depends on version and revision together, and a higher revision of
    // another version does not imply it.
    const struct {
        uint16_t version;
        uint8_t revision;
        bool delays;
    } engines[] = {{0xF110, 6, true}, {0xF111, 5, false}, {0xF116, 1, true}, {0xF117, 6, false}};
    const NAND_API_PARMS parms = {2112, 5, 8, 3, true, 50};
    for (const auto& engine : engines) {
        DriverBench bench(engine.version, engine.revision);
        bench.Initialize();
        bench.driver.SM_InitNandParameters(&parms);

        EXPECT_EQ(bench.fpga.Read32(reg::SEQ_CONFIG), 0x3315u);
        // 50 microseconds at 48 clocks each are 2400. Engines that cannot delay keep 0 in the
        // register, and the console only repeats the number asked for.
        EXPECT_EQ(bench.fpga.Read32(reg::SEQ_BUSY_WAIT), engine.delays ? 2400u : 0u);
        EXPECT_THAT(bench.Console(),
                    HasSubstr("PageSize=2112\tNumAddrBytes=5\tTwoByteReadCmd=1\tWaitStates=3\n"));
        EXPECT_THAT(bench.Console(), EndsWith(engine.delays ? "= #2400(clks at 48Mhz)\n"
                                                            : "uSdelayBusyPoll = #50!!!!!\n"));
    }
}

class RunningSequencer : public Test {
protected:
    // The sequencer gets the lines here, so every test of the fixture may start an operation at
    // once.
    RunningSequencer()
    {
        bench.Start();
        driver.SM_SetSwitchMask(2, 1);
    }

    // Loads, runs and waits, always through the first slot. The result has the failing sockets in
    // its low nibble, and those that timed out in the high nibble too.
    uint8_t Program(uint32_t page)
    {
        bench.LoadSlot(page, data, false);
        driver.SM_DataWriteBuff8(bench.Units(), false);
        return driver.SM_ProgData_GetResult();
    }

    DriverBench bench{ACCELERATED};
    // Refers into bench, so it must be declared after it: members are initialized in order of
    // declaration.
    NANDHardwareAPI& driver = bench.driver;
    const Page data = TestPage(5);
};

TEST_F(RunningSequencer, ASocketThatFailsAProgramIsNamedInBothNibblesAndOnlyOnce)
{
    // Socket index 2 is bit 2, or 4 in each nibble, hence 0x44. The fault covers page 0 only, and
    // the 0 for page 1 shows that the failure is not carried over to the next program.
    bench.Part(2).Faults().failing_program = {{DriverBench::BLOCKS[2], 0}};
    EXPECT_EQ(Program(0), 0x44);
    EXPECT_THAT(bench.Console(), EndsWith("ProgData_GetResult: DUT timeout, mask 0x4\n"));
    EXPECT_EQ(Program(1), 0);
    EXPECT_EQ(bench.Stored(2, 1), data);
}

TEST_F(RunningSequencer, InterleavedVerifyFindsAWrongBitWhileProgramming)
{
    // The same wrong bit is planted in pages 0 and 1. With the verify on, the program of page 0
    // reports it. With the verify off, page 1 passes with 0, because a plain program compares
    // nothing.
    bench.Part(0).Faults().flipped_bits = {{DriverBench::BLOCKS[0], 0, 9, 1},
                                           {DriverBench::BLOCKS[0], 1, 9, 1}};
    driver.SM_SetInterleavedVerify(true);
    EXPECT_EQ(Program(0), 0x11);
    driver.SM_SetInterleavedVerify(false);
    EXPECT_EQ(Program(1), 0);
}

TEST_F(RunningSequencer, ATimeOutDoesNotHideAnotherSocketsMismatch)
{
    bench.Preload(0, data);
    bench.Flip(0, 0, 100, 0x10);
    bench.Part(3).Faults().hanging_read = {{DriverBench::BLOCKS[3], 0}};
    // The high nibble, 8, is socket index 3, which timed out. The low nibble, 9, is that socket
    // together with index 0, whose data were wrong.
    EXPECT_EQ(bench.SequencerCompare(0, data), 0x89);
    EXPECT_THAT(bench.Console(), EndsWith("VerData_GetResult: DUT timeout, mask 0x8\n"));
}

TEST_F(RunningSequencer, AFailureOfItsOwnFailsEverySocket)
{
    // When the sequencer itself stops working, no socket's result can be relied on, so all eight
    // bits are set. A compare queue with an impossible content raises an exception instead of
    // giving a result.
    bench.fpga.Faults() = {{reg::SEQ_CONTROL, 0x21}};
    EXPECT_EQ(driver.SM_ProgData_GetResult(), 0xFF);
    EXPECT_THAT(bench.Console(), EndsWith("ProgData_GetResult: SM timeout\n"));

    bench.fpga.Faults() = {{reg::SEQ_CONTROL, 0x04}};
    EXPECT_EQ(driver.SM_VerData_GetResult(), 0xFF);
    EXPECT_THAT(bench.Console(), EndsWith("VerData_GetResult: unexpected failure \n"));

    bench.fpga.Faults() = {{reg::SEQ_COMPARE_QUEUE, 0x100}};
    EXPECT_THAT(ErrorOf([&] { driver.SM_VerData_GetResult(); }),
                IsDriverError(32, 2091, "VerData_GetResult: invalid SM_COMP_Q_REG"));
}

TEST_F(RunningSequencer, ACopyDoesNotReadPastItsBuffer)
{
    // The buffer is exactly six bytes long and the RAM takes words of four, first byte on top. The
    // second word is filled up with 0xFF, the value of an erased byte, and the third is not
    // written.
    const Page six_bytes = {1, 2, 3, 4, 5, 6};
    driver.CopyData2BRAM(six_bytes.data(), false, 6);
    EXPECT_EQ(bench.fpga.Read32(reg::FIRST_RAM), 0x01020304u);
    EXPECT_EQ(bench.fpga.Read32(reg::FIRST_RAM + 4), 0x0506FFFFu);
    EXPECT_EQ(bench.fpga.Read32(reg::FIRST_RAM + 8), 0u);
}

TEST_F(RunningSequencer, AWrongSetUpIsAnError)
{
    NAND_API_PARMS parms = bench.SequencerParms();
    // Holds parms by reference, so the change of DataWidth below reaches the next call.
    const auto set_up = [&] { driver.SM_InitNandParameters(&parms); };

    // The registers are read back after writing, so a bit that does not stick is an error with a
    // text of its own.
    bench.fpga.Faults() = {{reg::SEQ_CONFIG, 0, 0x100}};
    EXPECT_THAT(ErrorOf(set_up), IsDriverError(32, 1532, "SM_COUNT_REG verify fail"));
    bench.fpga.Faults() = {{reg::SEQ_START, 1}};
    EXPECT_THAT(ErrorOf(set_up), IsDriverError(32, 1538, "m_SM_START_ADDR_REG verify fail"));
    parms.DataWidth = 32;
    // The start register is still faulty here, yet the width is what is reported: it is checked
    // before anything is read back.
    EXPECT_THAT(ErrorOf(set_up), IsDriverError(32, 1524, "unsupported data width"));

    EXPECT_THAT(ErrorOf([&] { driver.TW_DataInputSel(2); }),
                IsDriverError(32, 2722, "assert failed: false"));
    // The register has changed although the call ended in an assertion. The next refused call
    // changes it again, back to 0.
    EXPECT_EQ(bench.fpga.Read32(reg::STREAM_CONTROL), 0x80000000u);
    EXPECT_THAT(ErrorOf([&] { driver.TW_SetBRAM_Mux(1); }),
                IsDriverError(32, 2645, "assert failed: false"));
    EXPECT_EQ(bench.fpga.Read32(reg::STREAM_CONTROL), 0u);
}

} // namespace
