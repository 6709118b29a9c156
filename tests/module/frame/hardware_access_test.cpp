// LM_Phapi's set-up on both controller boards, and its register operations.
#include "module/frame/LM_Phapi.h"
#include "tests/support/BareSite.h"
#include "tests/support/Errors.h"

using namespace testing;
using site::Board;
namespace reg = site::reg;

namespace {

// The boot code leaves six wait states, and a mask bit too many, on both chip selects.
constexpr uint32_t BOOT_OPTIONS = 0xFFF08160;

TEST(Board, WaitStatesGoToTheChipSelectThatHoldsTheFpga)
{
    // Starting from 0xFFF08160, asking for no wait states clears the 6 in bits 4 to 7. On chip
    // select 3 bit 15 is cleared as well, giving 0xFFF00100; on chip select 0 it stays, giving
    // 0xFFF08100.
    const struct {
        Board board;
        uint32_t own, other, with_none, restored;
        const char* console;
    } boards[] = {
        {Board::FpgaOnCs3, reg::OR3, reg::OR0, 0xFFF00100, 0xFFF00160,
         "LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n"},
        {Board::FpgaOnCs0, reg::OR0, reg::OR3, 0xFFF08100, 0xFFF08160, ""},
    };
    for (const auto& board : boards) {
        BareSite site({.board = board.board}, 0);
        const size_t console_before = site.Console().size();

        theLM_Phapi.SetFPGAAccessWS(0);
        // The accepted range is -1 to 15, so these are the nearest values outside it. The register
        // is read only after they are refused, which shows that they changed nothing.
        for (const int wrong : {-2, 16})
            EXPECT_THAT(ErrorOf([&] { theLM_Phapi.SetFPGAAccessWS(wrong); }),
                        AllOf(IsError(39, ""), IsRaisedAt("LM_Phapi", 298)));
        EXPECT_EQ(site.fpga.Read32(board.own), board.with_none);

        // Minus one brings back the six wait states found at boot, but not the mask bit that was
        // patched away on chip select 3. The patch message appears once, although the register was
        // set twice.
        theLM_Phapi.SetFPGAAccessWS(-1);
        EXPECT_EQ(site.fpga.Read32(board.own), board.restored);
        EXPECT_EQ(site.fpga.Read32(board.other), BOOT_OPTIONS);
        EXPECT_EQ(site.Console().substr(console_before), board.console);
    }
}

// Registration runs on the module's own process, so the error waits for the firmware's call.
TEST(Board, AnUnknownOneIsRefused)
{
    BareSite site({}, 0);
    // The order matters: the site has already registered with a valid board, so the register is
    // spoilt first, StartUp then forgets that registration, and the next one has to detect the
    // board again.
    site.fpga.Write32(reg::BR3, 0);
    LM_Phapi::StartUp();

    LM_Phapi::LMRegisterAPI(&site.firmware);
    EXPECT_EQ(site.firmware.exceptions_thrown, 0u);
    EXPECT_EQ(site.Console(),
              "Error at LM_Phapi line 240: unable to determine Controller Board type\n");
    EXPECT_FALSE(LM_Phapi::m_initialized);
    EXPECT_THAT(ErrorOf([] { LM_Phapi::Instance(); }),
                AllOf(IsError(37, "unable to determine Controller Board type"),
                      IsRaisedAt("LM_Phapi", 240)));
    // Setting wait states raises an error of its own, with the same code but another text and line
    // than the one kept from registration.
    EXPECT_THAT(ErrorOf([] { theLM_Phapi.SetFPGAAccessWS(1); }),
                AllOf(IsError(37, "unknown Controller Board type"), IsRaisedAt("LM_Phapi", 291)));
}

TEST(Registration, ALaterOneOnlyReplacesTheFirmwareObject)
{
    BareSite site({}, 0);
    site::Firmware other(site.fpga);
    // Set before the object is registered: if a later registration read the settings again,
    // m_DebugMsgEnabled would become true.
    other.settings["Debug Messages in Eventlog"] = 1;

    LM_Phapi::LMRegisterAPI(&other);
    // A null object is ignored, and the pointer keeps the last real one.
    LM_Phapi::LMRegisterAPI(nullptr);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &other);
    EXPECT_FALSE(theLM_Phapi.m_DebugMsgEnabled);
}

TEST(RegisterOperations, SocketModes)
{
    BareSite site({}, 0);
    // The low byte, 0x21, must come through every mode change below untouched.
    site.fpga.Write16(reg::SOCKET_SELECT, 0xFF21);
    uint16_t number = 0;

    theLM_Phapi.SetSingleSktMode(2);
    EXPECT_EQ(site.fpga.Read16(reg::SOCKET_SELECT), 0x2D21);
    EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(number));
    EXPECT_EQ(number, 2);

    theLM_Phapi.SetGangSktMode(0b0011);
    // In gang mode the answer is false, yet the number is still filled in. Sockets are numbered in
    // reverse of DUTs: DUT mask 0011 is socket mask 1100, and DUT 0 is socket 3.
    EXPECT_FALSE(theLM_Phapi.ActiveReadSocketGet(number));
    EXPECT_EQ(number, 3);
    EXPECT_THAT(ErrorOf([] { theLM_Phapi.SetGangSktMode(16); }),
                AllOf(IsError(39), IsRaisedAt("LM_Phapi", 438)));
    EXPECT_THAT(ErrorOf([] { theLM_Phapi.SetSingleSktMode(5); }),
                AllOf(IsError(39), IsRaisedAt("LM_Phapi", 402)));
    // Still the masks of the gang mode set above, so the two refused calls changed nothing.
    EXPECT_EQ(ActiveDUTMaskGet(), 0b0011);
    EXPECT_EQ(ActiveSocketMaskGet(), 0b1100);

    theLM_Phapi.SetSingleSktMode(0);
    EXPECT_EQ(site.fpga.Read16(reg::SOCKET_SELECT), 0x0C21);
}

TEST(RegisterOperations, EachChangesItsOwnBits)
{
    BareSite site({.version = 0xF116}, 0);
    const LM_Phapi& phapi = theLM_Phapi;
    const AlgorithmTypes::OSC_FREQ_E frequency{0xA5};
    site.fpga.Write16(reg::MODE, 0x0003);
    // Only bits 16 to 23, here 0xFF, are replaced by the frequency: 0xA5 turns this into
    // 0x12A53456.
    site.fpga.Write32(reg::PIN_ROUTE, 0x12FF3456);

    // One after the other.
    const struct {
        std::function<void()> operation;
        std::vector<std::pair<uint32_t, uint32_t>> registers;
    } steps[] = {
        {[&] { phapi.EnableAddressShift(true); }, {{reg::MODE, 0x0001}}},
        {[&] { phapi.EnableHWByteSwap(true); }, {{reg::SOCKET_SELECT, 0x0800}}},
        {[&] { phapi.EnableAddressShift(true); }, {{reg::MODE, 0x0003}}},
        {[&] { phapi.Set32BitAddressShift(1); }, {{reg::MODE, 0x0401}}},
        {[&] { phapi.Set32BitAddressShift(0); }, {{reg::MODE, 0x0003}}},
        {[&] { phapi.Set32BitAddressShift(2); }, {{reg::MODE, 0x0001}}},
        {[&] { phapi.SetNandLegacyMode(true); }, {{reg::MODE, 0x0011}}},
        {[&] { phapi.SetGNGWSBit(true); }, {{reg::SOCKET_MODE, 0x0080}}},
        {[&] { ScopePinSet(true); }, {{reg::SCOPE, 0x0080}}},
        {[&] { phapi.OSC_Control_A31(false, frequency); }, {{reg::SOCKET_CONTROL, 0x80000000}}},
        {[&] { phapi.OSC_Control_A31(true, frequency); },
         {{reg::SOCKET_CONTROL, 0}, {reg::PIN_ROUTE, 0x12A53456}, {reg::SOCKET_MODE, 0x1080}}},
        {[&] { phapi.OSC_Control_A31(false, frequency); }, {{reg::SOCKET_MODE, 0x0080}}},
    };
    for (const auto& step : steps) {
        step.operation();
        for (const auto& [address, value] : step.registers)
            EXPECT_EQ(site.fpga.Read32(address), value) << "step " << &step - steps;
    }
    EXPECT_EQ(phapi.FPGAVerGet(), 0xF116);
}

} // namespace
