// The two pin modes, the chip enables and the external pins.
#include "tests/module/nandapi/DriverBench.h"

using namespace testing;

namespace {

// Pin numbers of the four control lines. The tables below fill them by position, so the order of
// the members matters.
struct Wiring {
    uint32_t we, oe, ale, cle;
};

// Gives the driver's exception, or nullopt when it takes the pins. The chip enable is the same in
// every test.
std::optional<ProgException> InitPins(DriverBench& bench, const Wiring& pins)
{
    return ErrorOf([&] {
        bench.driver.InitPins(PIN_CE, PIN_NAME_E{pins.we}, PIN_NAME_E{pins.oe},
                              PIN_NAME_E{pins.ale}, PIN_NAME_E{pins.cle});
    });
}

TEST(Pins, LegacyModeSetsUpTheEngineAndNoPinDriver)
{
    DriverBench bench(STANDARD);
    bench.Initialize();
    // The registers get bits that InitPins has to clear next to bits it has to keep. In the socket
    // control register 0xC0 goes, 0x3F comes and the top bit stays; the auxiliary register loses
    // its two lowest bits and the control register 0x30.
    bench.fpga.Write32(reg::SOCKET_CONTROL, 0x800000C0);
    bench.fpga.Write16(reg::AUX_CONTROL, 0x07);
    bench.fpga.Write32(reg::CONTROL, 0x3F);
    // Tracing starts after Initialize, so that the list holds only the calls InitPins makes.
    bench.firmware.tracing = true;

    EXPECT_EQ(InitPins(bench, {166, 167, 165, 164}), std::nullopt);
    EXPECT_THAT(bench.firmware.calls, ElementsAre("PinGroupInit(16)"));
    EXPECT_EQ(bench.fpga.Read16(reg::MODE), 0x110);
    EXPECT_EQ(bench.fpga.Read32(reg::SOCKET_CONTROL), 0x8000003Fu);
    EXPECT_EQ(bench.fpga.Read16(reg::AUX_CONTROL), 0x04);
    EXPECT_EQ(bench.fpga.Read32(reg::CONTROL), 0x0Fu);

    // Legacy mode has fixed lines: the same pins with ALE and CLE exchanged are refused.
    EXPECT_THAT(InitPins(bench, {166, 167, 164, 165}), IsDriverError(32, 622));
}

TEST(Pins, TheSequencerIsRoutedToTheAdaptersLines)
{
    // A pin from 160 up appears in address_lines as bit (pin - 160): 178 and 177 set bits 18 and
    // 17, which is 0x00060000. In strobes, bit 1 is set when WE is on pin 6 or 10 and bit 0 when
    // OE is on pin 5 or 9. With WE on 10 and OE on 187 that leaves 2, and 187 shows up as address
    // bit 27 instead.
    const struct {
        Wiring pins;
        uint32_t address_lines, strobes, mux, route;
    } adapters[] = {
        {{6, 5, 178, 177}, 0x00060000, 3, 0x00000000, 0xFFFF},
        {{10, 187, 188, 177}, 0x18020000, 2, 0x02400000, 0xF800},
        {{186, 9, 190, 189}, 0x64000000, 1, 0x2C000000, 0xFD00},
        {{186, 187, 178, 189}, 0x2C040000, 0, 0x0C400000, 0xF900},
    };
    DriverBench bench(ACCELERATED);
    bench.Initialize(false);
    for (const auto& adapter : adapters) {
        // One bench serves all adapters, so each set-up must replace the one before it. Starting
        // from all ones shows which route bits the driver clears.
        bench.fpga.Write16(reg::PIN_ROUTE, 0xFFFF);
        EXPECT_EQ(InitPins(bench, adapter.pins), std::nullopt);
        bench.driver.SM_SetSwitchMask(2, 1);
        EXPECT_EQ(bench.fpga.Read32(reg::SWITCH_ADDRESS), adapter.address_lines);
        EXPECT_EQ(bench.fpga.Read32(reg::SWITCH_STROBE), adapter.strobes);
        EXPECT_EQ(bench.fpga.Read32(reg::PIN_MUX), adapter.mux);
        EXPECT_EQ(bench.fpga.Read16(reg::PIN_ROUTE), adapter.route);
    }
}

TEST(Pins, OutsideLegacyModeTheFirmwareDrivesThePins)
{
    DriverBench bench(STANDARD);
    bench.Initialize(false);
    bench.firmware.tracing = true;

    EXPECT_EQ(InitPins(bench, {6, 5, 191, 160}), std::nullopt);
    bench.driver.PinSet(PIN_CE, PIN_LEVEL_LOW);
    // ALE and CLE start low while CE, WE and OE start high, their idle levels. WE and OE get a pin
    // mode different from that of the other three.
    EXPECT_THAT(bench.firmware.calls,
                ElementsAre("PinGroupInit(16)", "PinModeSet(191, 1, 0)", "PinModeSet(160, 1, 0)",
                            "PinModeSet(8, 1, 1)", "PinModeSet(6, 4, 1)", "PinModeSet(5, 4, 1)",
                            "PinSet(8, 0)"));
}

TEST(Pins, LinesThatTheEngineCannotDriveAreRefused)
{
    // The lines are checked in the order OE, WE, ALE, CLE, and the first bad one is reported: the
    // first row names OE although its WE pin is one the second row is refused for. ALE and CLE may
    // lie from 160 to 191 on the standard engine, so 192 and 159 are just outside. The accelerated
    // engine takes fewer: it refuses 165 for ALE, which passes in the fourth row.
    const struct {
        uint16_t version;
        Wiring pins;
        uint16_t line;
        const char* message;
    } adapters[] = {
        {STANDARD, {166, 167, 165, 164}, 647, "unsupported setting for OE pin"},
        {STANDARD, {166, 5, 165, 164}, 667, "unsupported setting for WE pin"},
        {STANDARD, {6, 5, 192, 164}, 677, "unsupported setting for ALE pin"},
        {STANDARD, {6, 5, 165, 159}, 683, "unsupported setting for CLE pin"},
        {ACCELERATED, {6, 5, 165, 177}, 709, "unsupported setting for ALE pin"},
        {ACCELERATED, {6, 5, 178, 164}, 727, "unsupported setting for CLE pin"},
    };
    for (const auto& adapter : adapters) {
        DriverBench bench(adapter.version);
        bench.Initialize(false);
        EXPECT_THAT(InitPins(bench, adapter.pins),
                    IsDriverError(33, adapter.line, adapter.message));
    }
}

TEST(Pins, LegacyChipEnablesSelectOnlyTheSocketsThatTakePart)
{
    DriverBench bench(STANDARD);
    bench.Start();
    // Sockets 0 and 2 take part. High sets all four enable bits, but low clears only bits 0 and 2,
    // which leaves 0b1010, so the other two parts stay deselected.
    bench.fpga.SetEnabledSockets(0b0101);
    bench.firmware.tracing = true;

    bench.driver.PinSet(PIN_CE, PIN_LEVEL_HIGH);
    EXPECT_EQ(bench.fpga.Read32(reg::CONTROL), 0b1111u);
    bench.driver.PinSet(PIN_CE, PIN_LEVEL_LOW);
    EXPECT_EQ(bench.fpga.Read32(reg::CONTROL), 0b1010u);
    // In this mode the enables are bits of the engine's own register, so the firmware must not be
    // asked.
    EXPECT_THAT(bench.firmware.calls, IsEmpty());
    EXPECT_THAT(ErrorOf([&] { bench.driver.PinSet(PIN_CE, PIN_LEVEL_E{2}); }),
                IsDriverError(553, 481));
}

TEST(Pins, SettingTheDataPinsMakesNoCycle)
{
    for (const bool legacy : {true, false}) {
        DriverBench bench(STANDARD);
        bench.Start(legacy);
        bench.Part(0).TraceCycles(true);

        bench.driver.SetDataPins(0xFFFF, true);
        bench.driver.SetDataPins(0, false);
        EXPECT_THAT(bench.Part(0).Records().cycles, IsEmpty());
        // Legacy mode leaves bit 0x40 of the control register set, and the other mode leaves it
        // clear. The bit of the same value in the socket control register ends clear in both.
        EXPECT_EQ(bench.fpga.Read32(reg::CONTROL) & 0x40, legacy ? 0x40u : 0u);
        EXPECT_EQ(bench.fpga.Read32(reg::SOCKET_CONTROL) & 0x40, 0u);
    }
}

TEST(Pins, ExternalPinsStartFromTheirCommonLevelsAndThenGoBySocket)
{
    DriverBench bench(ACCELERATED, 5);
    bench.Initialize(false);
    NANDHardwareAPI& driver = bench.driver;
    bench.fpga.Write16(reg::SOCKET_MODE, 0x8014); // EXT5, EXT2 and CE are high

    driver.ExtPinEnable(true);
    // Enabling sets bit 0x4000 and keeps the common levels. In the external register each pin has
    // four bits, one per socket, so the three pins that are high become three digits F.
    EXPECT_EQ(bench.fpga.Read16(reg::SOCKET_MODE), 0xC014);
    EXPECT_EQ(bench.fpga.Read32(reg::EXTERNAL_PINS), 0xFF00F0u);

    // Only the low four bits of the mask count: 0xF5 sets sockets 0 and 2 and does not spill into
    // the next pin's bits. Taking CE_ALT low for sockets 0 and 1 turns its F into C.
    driver.ExtPinSet(PIN_EXT3, PIN_LEVEL_HIGH, 0xF5);
    driver.ExtPinSet(PIN_CE_ALT, PIN_LEVEL_LOW, 0b0011);
    EXPECT_EQ(bench.fpga.Read32(reg::EXTERNAL_PINS), 0xFC05F0u);
    // A pin that is not external and a level that is neither high nor low are both refused.
    EXPECT_THAT(ErrorOf([&] { driver.ExtPinSet(PIN_WP, PIN_LEVEL_LOW, 1); }),
                IsDriverError(39, 406));
    EXPECT_THAT(ErrorOf([&] { driver.ExtPinSet(PIN_CE, PIN_LEVEL_E{2}, 1); }),
                IsDriverError(39, 421));

    driver.SetFPGADefaults();
    // The defaults switch the pins back to common control, and the common levels are as they were.
    EXPECT_EQ(bench.fpga.Read16(reg::SOCKET_MODE), 0x8014);
}

TEST(Pins, ExternalPinsNeedAnEngineThatHasThem)
{
    // Both calls raise the same assertion, so only the line number tells them apart.
    const char* const message = "assert failed: IsDUTSpecificCESupported()==true";
    DriverBench bench(STANDARD);
    bench.Initialize(false);
    EXPECT_THAT(ErrorOf([&] { bench.driver.ExtPinSet(PIN_CE, PIN_LEVEL_LOW, 1); }),
                IsDriverError(32, 395, message));
    EXPECT_THAT(ErrorOf([&] { bench.driver.ExtPinEnable(true); }), IsDriverError(32, 433, message));
}

} // namespace
