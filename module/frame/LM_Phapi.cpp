// LM_Phapi's set-up and its access to the hardware.
#include "module/frame/LM_Phapi.h"

#include "platform/console.h"

using namespace platform;

namespace {

// The processor's memory controller: a base and an option register for each chip select.
constexpr uint32_t IMMR_BASE = 0xFFFF0000;
constexpr uint32_t BR0 = 0x100;
constexpr uint32_t OR0 = 0x104;
constexpr uint32_t BR3 = 0x118;
constexpr uint32_t OR3 = 0x11C;
constexpr uint32_t BR_ADDRESS = 0xFFF00000;
constexpr uint32_t OR_WAIT_STATES = 0xF0;
constexpr uint32_t OR_WAIT_STATES_SHIFT = 4;
constexpr uint32_t OR_LOWEST_ADDRESS_MASK_BIT = 0x8000;
constexpr uint32_t FPGA_WINDOW = 0xFA400000;
constexpr int MAX_WAIT_STATES = 15;

constexpr uint32_t FPGA_PAGE = 0xFFFF0000;
constexpr uint32_t SCOPE_REGISTER = 0x000C;
constexpr uint16_t SCOPE_PIN = 0x80;

// REG_DUT_SELECT
constexpr uint16_t READ_DUT = 0x0300;
constexpr uint16_t READ_DUT_SHIFT = 8;
constexpr uint16_t BYTE_SWAP = 0x0800;
constexpr uint16_t ENABLED_DUTS = 0xF000;
constexpr uint16_t ENABLED_DUTS_SHIFT = 12;

// REG_SOCKET_MODE
constexpr uint16_t GANG_WAIT_STATE = 0x0080;
constexpr uint16_t SINGLE_SOCKET = 0x0200;
constexpr uint16_t OSCILLATOR_ON_A31 = 0x1000;

// REG_MODE
constexpr uint16_t ADDRESS_SHIFT = 0x0002;
constexpr uint16_t NAND_LEGACY = 0x0010;
constexpr uint16_t ADDRESS_SHIFT_32 = 0x0400;

// The oscillator's share of REG_DUT_CONTROL and REG_PIN_ROUTE.
constexpr uint32_t A31_IS_ADDRESS = 0x80000000;
constexpr uint32_t OSCILLATOR_FREQUENCY = 0x00FF0000;
constexpr uint32_t OSCILLATOR_FREQUENCY_SHIFT = 16;

Address MemoryController(uint32_t offset)
{
    return (ReadImmr() & IMMR_BASE) + offset;
}

void Switch(Address address, uint16_t bit, bool on)
{
    Modify16(address, bit, on ? bit : 0);
}

constexpr const char* SOURCE = "LM_Phapi";
constexpr uint16_t UNKNOWN_BOARD_LINE = 240;
constexpr const char* UNKNOWN_BOARD = "unable to determine Controller Board type";

void Raise(ALG_ERROR_E code, uint16_t line, const char* message = nullptr)
{
    LM_Phapi::ExceptionThrow(code, line, SOURCE, message);
}

} // namespace

constinit LM_Phapi theLM_Phapi;

// Registration runs on the module's own process, whose stack has no room for unwinding an
// exception. So a board that is not recognised is only printed here, in the form of an error
// before registration; the set-up stays undone, and the firmware's first operation that needs it
// raises the error on the firmware's own thread.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api)
{
    if (api == nullptr)
        return;
    m_flashapi_p = api;
    if (!m_initialized && !theLM_Phapi.SetUp())
        PrintError(UNKNOWN_BOARD_LINE, SOURCE, UNKNOWN_BOARD);
}

LM_Phapi& LM_Phapi::Instance()
{
    if (!m_initialized)
        theLM_Phapi.Initialize();
    return theLM_Phapi;
}

void LM_Phapi::Initialize()
{
    if (!SetUp())
        Raise(ALG_ERROR_BOARD, UNKNOWN_BOARD_LINE, UNKNOWN_BOARD);
}

bool LM_Phapi::SetUp()
{
    FetchRegisterAddresses();
    if (!DetectBoard())
        return false;

    uint32_t debug_messages = 0;
    if (m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &debug_messages))
        m_DebugMsgEnabled = debug_messages != 0;

    SocketFailStatusClear();
    m_initialized = true;
    RunInitCallbacks();
    return true;
}

void LM_Phapi::FetchRegisterAddresses()
{
    m_DutSelReg_p = m_flashapi_p->RegisterAddrGet(REG_DUT_SELECT);
    m_SktModeReg_p = m_flashapi_p->RegisterAddrGet(REG_SOCKET_MODE);
    m_ModeReg_p = m_flashapi_p->RegisterAddrGet(REG_MODE);
    m_VersionReg_p = m_flashapi_p->RegisterAddrGet(REG_VERSION);
    m_ScopeReg_p = (m_DutSelReg_p & FPGA_PAGE) | SCOPE_REGISTER;
    m_SingleSktBase_p = m_flashapi_p->SingleSktBaseAddrGet();
    m_GangSktBase_p = m_flashapi_p->GangSktBaseAddrGet();
    m_GangCompareReg_p = m_flashapi_p->GangSktCompareAddrGet();
    m_GangMaskReg_p = m_flashapi_p->GangSktMaskAddrGet();
    m_OscCtrlReg_p = m_flashapi_p->RegisterAddrGet(REG_DUT_CONTROL);
    m_OscFreqReg_p = m_flashapi_p->RegisterAddrGet(REG_PIN_ROUTE);
}

// The two controller boards differ in the chip select that holds the FPGA.
bool LM_Phapi::DetectBoard()
{
    if ((Read32(MemoryController(BR3)) & BR_ADDRESS) == FPGA_WINDOW) {
        m_BoardType = BOARD_FPGA_ON_CS3;
    } else if ((Read32(MemoryController(BR0)) & BR_ADDRESS) == FPGA_WINDOW) {
        m_BoardType = BOARD_FPGA_ON_CS0;
    } else {
        m_BoardType = BOARD_UNKNOWN;
        return false;
    }
    const Address options = MemoryController(m_BoardType == BOARD_FPGA_ON_CS3 ? OR3 : OR0);
    m_DefaultWS = (Read32(options) & OR_WAIT_STATES) >> OR_WAIT_STATES_SHIFT;
    return true;
}

void LM_Phapi::SetFPGAAccessWS(int ws)
{
    if (m_BoardType == BOARD_UNKNOWN)
        return Raise(ALG_ERROR_BOARD, 291, "unknown Controller Board type");
    if (ws < DEFAULT_WAIT_STATES || ws > MAX_WAIT_STATES)
        return Raise(ALG_ERROR_ARG_RANGE, 298);

    const uint32_t count = ws == DEFAULT_WAIT_STATES ? m_DefaultWS : static_cast<uint32_t>(ws);
    const Address options = MemoryController(m_BoardType == BOARD_FPGA_ON_CS3 ? OR3 : OR0);
    Modify32(options, OR_WAIT_STATES, count << OR_WAIT_STATES_SHIFT);

    if (m_BoardType == BOARD_FPGA_ON_CS3 && (Read32(options) & OR_LOWEST_ADDRESS_MASK_BIT) != 0) {
        dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
        Modify32(options, OR_LOWEST_ADDRESS_MASK_BIT, 0);
    }
}

uint16_t LM_Phapi::ActiveDUTMaskGet() const
{
    return Read16(m_DutSelReg_p) >> ENABLED_DUTS_SHIFT;
}

uint16_t LM_Phapi::ActiveSocketMaskGet() const
{
    const uint16_t duts = ActiveDUTMaskGet();
    uint16_t sockets = 0;
    for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut)
        sockets = (sockets << 1) | ((duts >> dut) & 1);
    return sockets;
}

bool LM_Phapi::ActiveReadDUTGet(uint16_t& dut) const
{
    dut = ((Read16(m_DutSelReg_p) & READ_DUT) >> READ_DUT_SHIFT) + 1;
    return (Read16(m_SktModeReg_p) & SINGLE_SOCKET) != 0;
}

bool LM_Phapi::ActiveReadSocketGet(uint16_t& socket) const
{
    uint16_t dut = 0;
    const bool single = ActiveReadDUTGet(dut);
    socket = MAX_SOCKET_NUM + 1 - dut;
    return single;
}

void LM_Phapi::SetGangSktMode(uint16_t mask) const
{
    if (mask > ALL_SOCKETS)
        return Raise(ALG_ERROR_ARG_RANGE, 438);
    Switch(m_SktModeReg_p, SINGLE_SOCKET, false);
    Modify16(m_DutSelReg_p, ENABLED_DUTS, mask << ENABLED_DUTS_SHIFT);
}

void LM_Phapi::SetSingleSktMode(uint16_t dut) const
{
    if (dut > MAX_SOCKET_NUM)
        return Raise(ALG_ERROR_ARG_RANGE, 402);
    Switch(m_SktModeReg_p, SINGLE_SOCKET, true);
    uint16_t selection = 0;
    if (dut != 0)
        selection = ((dut - 1) << READ_DUT_SHIFT) | (1 << (ENABLED_DUTS_SHIFT + dut - 1));
    Modify16(m_DutSelReg_p, READ_DUT | ENABLED_DUTS, selection);
}

void LM_Phapi::EnableHWByteSwap(bool on) const
{
    Switch(m_DutSelReg_p, BYTE_SWAP, on);
}

// Without the byte swap the bit works the other way round.
void LM_Phapi::EnableAddressShift(bool on) const
{
    const bool swapping = (Read16(m_DutSelReg_p) & BYTE_SWAP) != 0;
    Switch(m_ModeReg_p, ADDRESS_SHIFT, on == swapping);
}

void LM_Phapi::Set32BitAddressShift(int mode) const
{
    const uint16_t shift = mode == 1 ? ADDRESS_SHIFT_32 : mode == 0 ? ADDRESS_SHIFT : 0;
    Modify16(m_ModeReg_p, ADDRESS_SHIFT_32 | ADDRESS_SHIFT, shift);
}

void LM_Phapi::SetNandLegacyMode(bool on) const
{
    Switch(m_ModeReg_p, NAND_LEGACY, on);
}

uint16_t LM_Phapi::FPGAVerGet() const
{
    return static_cast<uint16_t>(Read32(m_VersionReg_p));
}

void LM_Phapi::SetGNGWSBit(bool on) const
{
    Switch(m_SktModeReg_p, GANG_WAIT_STATE, on);
}

void LM_Phapi::ScopePinSet(bool on) const
{
    Switch(m_ScopeReg_p, SCOPE_PIN, on);
}

void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E frequency) const
{
    if (on) {
        Modify32(m_OscCtrlReg_p, A31_IS_ADDRESS, 0);
        Modify32(m_OscFreqReg_p, OSCILLATOR_FREQUENCY, frequency << OSCILLATOR_FREQUENCY_SHIFT);
        Switch(m_SktModeReg_p, OSCILLATOR_ON_A31, true);
    } else {
        Switch(m_SktModeReg_p, OSCILLATOR_ON_A31, false);
        Modify32(m_OscCtrlReg_p, 0, A31_IS_ADDRESS);
    }
}

uint16_t ActiveDUTMaskGet()
{
    return LM_Phapi::Instance().ActiveDUTMaskGet();
}

uint16_t ActiveSocketMaskGet()
{
    return LM_Phapi::Instance().ActiveSocketMaskGet();
}

void ScopePinSet(bool on)
{
    LM_Phapi::Instance().ScopePinSet(on);
}

Address SingleSktBaseAddrGet()
{
    return LM_Phapi::Instance().SingleSktBaseAddrGet();
}

Address GangSktBaseAddrGet()
{
    return LM_Phapi::Instance().GangSktBaseAddrGet();
}
