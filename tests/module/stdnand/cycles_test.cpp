// What the parts hear on the bus, by address style and by the flags of the device record.
#include "platform/host/Processor.h"
#include "site/fpga/RegisterMap.h"
#include "tests/module/stdnand/OwnScheme.h"

using namespace testing;
using site::Engine;
using site::Operation;

namespace {

// On part 1 blocks 1 to 4 are bad, so image block 3 falls on its fourth good block: 0, 5, 6, 7.
// With 64 pages to a block, 3 * 64 + 2 is 0xC2 and 7 * 64 + 2 is 0x1C2. Rows go out low byte
// first, so the sockets differ in the second row byte.
TEST(BusCycles, EachSocketGetsTheRowOfItsOwnBlockInTheDevicesAddressStyle)
{
    // Page 2 of device blocks 3 and 7 is row 0xC2 and row 0x1C2.
    const struct {
        // Styles 0 and 1 send one column byte; 2 and 5 send two and close with 30. Styles 1 and 5
        // add a third row byte.
        uint32_t style;
        uint32_t main_bytes;
        const char* unshifted;
        const char* shifted;
        // Row 0x1C0 is the start of block 7, which part 0 erases in its turn; an erase sends no
        // column.
        const char* erase;
    } cases[] = {
        {0, 512, "70 00 @00 @C2 @00 70 00 ", "00 @00 @C2 @01 70 ", "60 @C0 @01 D0 70 FF "},
        {1, 512, "70 00 @00 @C2 @00 @00 70 00 ", "00 @00 @C2 @01 @00 70 ", "60 @C0 @01 @00 D0 "},
        {2, 2048, "70 00 @00 @00 @C2 @00 30 70 00 ", "00 @00 @00 @C2 @01 30 ", "60 @C0 @01 D0 "},
        {5, 2048, "70 00 @00 @00 @C2 @00 @00 30 70 00 ", "@00 @00 @C2 @01 @00 30 ",
         "60 @C0 @01 @00 D0 "},
    };
    for (const auto& c : cases) {
        TestDevice device = {.blocks = 16, .main_bytes = c.main_bytes, .spare_bytes = 16};
        device.adjust = [&](DeviceTables& tables) { tables.params.ale_style = c.style; };
        TestSite site(device, Engine::Cpu);
        site.Insert(1, device.Part({.bad_blocks = {1, 2, 3, 4}}));
        site.PowerUp();
        // Tracing starts after the power-up, so that its scan cannot supply the cycles looked for.
        site.Part(0).TraceCycles(true);
        site.Part(1).TraceCycles(true);
        site.RunWindow(Operation::Read, {3, 3});
        site.Run(Operation::Erase);

        EXPECT_THAT(Heard(site.Part(0)), AllOf(HasSubstr(c.unshifted), HasSubstr(c.erase)));
        EXPECT_THAT(Heard(site.Part(1)), HasSubstr(c.shifted));
    }
}

TEST(BusCycles, AnUnknownAddressStyleIsRefused)
{
    TestDevice device = TINY;
    device.adjust = [](DeviceTables& tables) { tables.params.ale_style = 8; };
    // The job has no operations, so the refusal must not depend on running one.
    for (const Engine engine : {Engine::Cpu, Engine::Sequencer})
        EXPECT_THAT(TestSite(device, engine).RunJob({}).error, IsError(552, "m_AleStyle invalid"));
}

TEST(BusCycles, EachFlagOfTheDeviceRecordAddsItsCyclesAndTheJobStillPasses)
{
    const auto heard_with = [](const TestDevice& device) {
        TestSite site(device, Engine::Cpu);
        // Traced from before the job, since some flags show in the ID and mark reads around the
        // operations.
        site.Part(0).TraceCycles(true);
        site.Select({{1, 1}});
        EXPECT_EQ(site.RunJob({Operation::Erase, Operation::Read}).Passed(), ALL_SOCKETS);
        return Heard(site.Part(0));
    };
    // Rows are block * 4 + page here: @06 is page 2 of block 1, and @05 its page 1. Column bytes
    // @00 @08 are 0x800, low byte first, as the mark reads send them.
    const std::pair<TestDevice, const char*> cases[] = {
        {WithFlags(TINY, RSV2_IRQ_OFF_DATA), "00 @00 @00 @06 @00 @00 30 70 00 30 "},
        {WithFlags(TINY, RSV2_IRQ_OFF_DATA), "00 @00 @08 @05 @00 @00 30 70 00 30 "},
        {WithFlags(TINY, 0, RSV3_RESET_BEFORE_READ), "FF 70 00 @00 @00 @06 @00 @00 30 "},
        {WithFlags(TINY, 0, RSV3_RESET_BEFORE_BBMARK_READ), "FF 70 00 @00 @08 @05 "},
        {WithFlags(TINY, 0, RSV3_RESET_IN_ID_LOOP),
         "90 @00 FF 70 70 00 @00 @00 @00 @00 @00 70 00 90 @00 FF"},
        {WithFlags(TINY, 0, RSV3_RESET_AFTER_ERASE_PASS), "D0 70 70 60 "},
        {WithFlags(TINY, 0, 0, RSV4_REISSUE_CMD), "00 90 @00 90 @00 00 @00 @08 "},
        {WithFlags(TINY, 0, 0, RSV4_REISSUE_CMD), "30 70 70 "},
    };
    const std::string plain = heard_with(TINY);
    for (const auto& [device, cycles] : cases) {
        // Without the flag the cycles must be missing, or finding them with it would prove
        // nothing.
        EXPECT_EQ(plain.find(cycles), plain.npos) << cycles;
        EXPECT_NE(heard_with(device).find(cycles), plain.npos) << cycles;
    }
}

TEST(BusCycles, AChipEnablePulseFollowsTheCommandWhereTheRecordAsksForIt)
{
    const auto pulses_in_a_read = [](uint32_t flags) {
        TestDevice device = WithFlags(TINY, flags);
        device.legacy_pins = false;
        TestSite site(device, Engine::Cpu);
        site.PowerUp();
        site.firmware.tracing = true;
        site.RunWindow(Operation::Read, {1, 1});
        return std::ranges::count(site.firmware.calls, "PinSet(8, 1)");
    };

    // Four pages, and the read of the closing reset.
    EXPECT_EQ(pulses_in_a_read(RSV2_CE_PULSE_AFTER_CMD) - pulses_in_a_read(0), 5);
}

// A job that writes zeros into block 3 of socket 0, which is bad, already while it scans.
void PrepareZeroing(TestSite& site)
{
    site.firmware.settings["Fill00 to Initial BB"] = 1;
    site.Part(0).MarkBad(3);
    site.Part(0).TraceCycles(true);
    // The power-up, whose scan does the writing, is left to the caller, who may attach a bus of
    // its own first.
    site.Initialize();
}

TEST(BusCycles, FlagsChangeWhatSurroundsABadBlock)
{
    // Block 3 starts at row 3 * 4 = 0x0C, so @0C and @0D are its first two pages, both zeroed; @10
    // is page 0 of block 4. The page data between an address and its 10 is not in the text.
    const struct {
        TestDevice device;
        const char* cycles;
    } cases[] = {
        {TINY, "30 70 00 70 80 @00 @00 @0C @00 @00 10 70 70 80 @00 @00 @0D @00 @00 10 70 90 "},
        {WithFlags(TINY, 0, RSV3_RESET_BEFORE_PROGRAM), "10 70 70 FF 70 80 @00 @00 @0D "},
        // No ID check before block 4.
        {WithFlags(TINY, 0, 0, RSV4_REISSUE_CMD), "70 00 @00 @08 @10 "},
    };
    for (const auto& c : cases) {
        TestSite site(c.device, Engine::Cpu);
        PrepareZeroing(site);
        site.PowerUp();
        EXPECT_NE(Heard(site.Part(0)).find(c.cycles), std::string::npos) << c.cycles;
    }
}

// Stands between the processor and the FPGA, and counts the bus cycles made with interrupts off.
struct QuietCycles : platform::host::Bus {
    explicit QuietCycles(site::Fpga& behind) : fpga(behind) {}

    void Write16(uint32_t address, uint16_t value) override
    {
        // Adds 1 only when both hold. Just the writes are counted: what is read through Read16
        // passes uncounted.
        count += address == site::reg::GANG_DATA && platform::host::processor.interrupts_masked;
        fpga.Write16(address, value);
    }
    uint16_t Read16(uint32_t address) override { return fpga.Read16(address); }
    uint32_t Read32(uint32_t address) override { return fpga.Read32(address); }
    void Write32(uint32_t address, uint32_t value) override { fpga.Write32(address, value); }
    // Bulk transfers stop here and reach no part, so this bus suits only runs that do without
    // them.
    void WriteWords(uint32_t, const uint8_t*, size_t) override {}
    void ReadWords(uint32_t, uint8_t*, size_t) override {}
    uint32_t ReadImmr() override { return fpga.ReadImmr(); }

    site::Fpga& fpga;
    size_t count = 0;
};

TEST(BusCycles, InterruptsAreOffOnlyForTheCyclesThatTheRecordNames)
{
    for (const uint32_t flags : {0u, RSV2_IRQ_OFF_ADDR, RSV2_IRQ_OFF_DATA}) {
        TestSite site(WithFlags(TINY, flags), Engine::Cpu);
        PrepareZeroing(site);
        // Attached after Initialize and before the power-up, so the count starts with the scan and
        // its zeroing.
        QuietCycles quiet(site.fpga);
        const platform::host::BusAttachment attached(quiet);
        site.PowerUp();

        const size_t address_cycles = std::ranges::count(Heard(site.Part(0)), '@');
        // An address byte is one write. For data, two pages of zeros go into block 3, one write to
        // a byte on the 8-bit bus, hence 2 * PageBytes.
        EXPECT_EQ(quiet.count, flags == RSV2_IRQ_OFF_ADDR ? address_cycles
                               : flags != 0               ? 2 * TINY.PageBytes()
                                                          : 0);
        EXPECT_FALSE(platform::host::processor.interrupts_masked);
    }
}

TEST(BusCycles, TheDataLinesGoHighBeforeSocketsChangeWhereTheRecordAsksForIt)
{
    for (const uint32_t flags : {0u, RSV3_FF_BEFORE_DUT_CHANGE}) {
        // Without a reset after each block the parts stay selected, and see the cycle.
        TestSite site(WithFlags(TINY, 0, flags | RSV3_RESET_AFTER_ERASE_PASS), Engine::Cpu);
        // A block that is bad on one part only makes the erase change its sockets.
        site.Part(1).MarkBad(3);
        site.PowerUp();
        site.Part(0).TraceCycles(true);
        site.Run(Operation::Erase);
        // A reset is 0xFF too, but of kind Command; comparing the kind as well keeps it out.
        EXPECT_EQ(std::ranges::count(site.Part(0).Records().cycles,
                                     site::BusCycle{site::BusCycle::Write, 0xFF}) != 0,
                  flags != 0);
    }
}

} // namespace
