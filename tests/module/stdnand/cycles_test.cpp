// What the parts hear on the bus, by address style and by the flags of the device record.
#include "tests/module/stdnand/OwnScheme.h"

using namespace testing;
using site::Engine;
using site::Operation;

namespace {

TEST(BusCycles, EachSocketGetsTheRowOfItsOwnBlockInTheDevicesAddressStyle)
{
    // Page 2 of device blocks 3 and 7 is row 0xC2 and row 0x1C2.
    const struct {
        uint32_t style;
        uint32_t main_bytes;
        const char* unshifted;
        const char* shifted;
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
    for (const Engine engine : {Engine::Cpu, Engine::Sequencer})
        EXPECT_THAT(TestSite(device, engine).RunJob({}).error, IsError(552, "m_AleStyle invalid"));
}

TEST(BusCycles, EachFlagOfTheDeviceRecordAddsItsCyclesAndTheJobStillPasses)
{
    const auto heard_with = [](const TestDevice& device) {
        TestSite site(device, Engine::Cpu);
        site.Part(0).TraceCycles(true);
        site.Select({{1, 1}});
        EXPECT_EQ(site.RunJob({Operation::Erase, Operation::Read}).Passed(), ALL_SOCKETS);
        return Heard(site.Part(0));
    };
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

} // namespace
