// The page sequencer. Given each socket's address and a page in block RAM, it programs or compares
// that page on all sockets while the processor prepares the next one in the other slot.
#include "module/nandapi/NANDAPI.h"

#include "module/frame/LM_Phapi.h"
#include "module/nandapi/Registers.h"
#include "platform/console.h"

#include <algorithm>

using namespace nandapi;
using namespace platform;

namespace {

// SM_COUNT_REG
constexpr uint32_t CONFIG_ADDRESS_CYCLES = 0x7;
constexpr uint32_t CONFIG_TWO_BYTE_READ = 0x10;
constexpr uint32_t CONFIG_INTERLEAVED_VERIFY = 0x20;
constexpr uint32_t CONFIG_WAIT_STATES = 0x7000;
constexpr uint32_t CONFIG_WAIT_STATES_SHIFT = 12;

struct BusSetUp {
    uint32_t width;
    uint32_t config;
    uint32_t data_lines;

    // The offset of the second slot as the engine wants it, with one block RAM and with two.
    uint32_t slot_offset_one_ram;
    uint32_t slot_offset_two_rams;
};

constexpr BusSetUp BUS_SET_UPS[] = {
    {8, 0x300, 0x00FF, 0x1000, 0x4000},
    {16, 0x400, 0xFFFF, 0x0800, 0x1000},
};

// Where the second slot lies, in bytes: its address words, and its data in a shared block RAM.
constexpr uint32_t SECOND_SLOT_ADDRESS = 0x20;
constexpr uint32_t SECOND_SLOT_DATA = 0x1000;

constexpr uint32_t CLOCKS_PER_MICROSECOND = 48;
constexpr uint32_t PROGRAM_STATUS_READS = 1'000'001;
constexpr uint32_t VERIFY_STATUS_READS = 100'001;
constexpr uint8_t SEQUENCER_FAILED = 0xFF;

struct FailureTexts {
    const char* hung;
    const char* sockets_timed_out; // takes their mask
    const char* other;
};

constexpr FailureTexts PROGRAM_FAILURES = {"ProgData_GetResult: SM timeout\n",
                                           "ProgData_GetResult: DUT timeout, mask 0x%X\n",
                                           "ProgData_GetResult: unexpected failure \n"};
constexpr FailureTexts VERIFY_FAILURES = {"VerData_GetResult: SM timeout\n",
                                          "VerData_GetResult: DUT timeout, mask 0x%X\n",
                                          "VerData_GetResult: unexpected failure \n"};

// Explains a status that never cleared, and answers the result for it.
uint8_t ReportFailure(uint8_t status, const FailureTexts& texts)
{
    const bool hung = (status & SM_BUSY) != 0;
    const uint8_t timeouts = status & SM_TIMEOUTS;
    if (hung || timeouts == 0) {
        dbgprintf("%s", hung ? texts.hung : texts.other);
        return SEQUENCER_FAILED;
    }
    const uint8_t sockets = timeouts >> SM_TIMEOUTS_SHIFT;
    dbgprintf(texts.sockets_timed_out, sockets);
    return timeouts | sockets;
}

void AwaitTimerTick()
{
    const uint16_t start = Read16(CPU_TIMER);
    while (Read16(CPU_TIMER) == start) {
    }
}

} // namespace

void NANDHardwareAPI::SM_Clear()
{
    if (const std::optional<Fault> fault = ResetSequencer())
        ExcErrorMsg(ALG_ERROR_ASSERT, fault->line, SOURCE, fault->message);
}

std::optional<NANDHardwareAPI::Fault> NANDHardwareAPI::ResetSequencer()
{
    Switch32(m_SM_CTRL_REG, SM_RESET, true);
    AwaitTimerTick();
    Write32(m_SM_CTRL_REG, 0);
    Write32(m_SM_START_ADDR_REG, 0);

    if ((Read32(m_SM_CTRL_REG) & SM_BUSY) != 0)
        return Fault{FrozenLine(1718), "Clear: SM busy fail"};
    if (Read32(m_SM_CTRL_REG) != 0)
        return Fault{FrozenLine(1721), "Clear: SM reset failed"};
    if (Read32(SM_COMP_Q_REG) != 0)
        return Fault{FrozenLine(1724), "Clear: Compare result reset failed"};
    if (Read32(m_ERRB_REG) != 0)
        return Fault{FrozenLine(1727), "Clear: BitError result reset failed"};
    return std::nullopt;
}

void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* parms)
{
    const uint32_t config = (parms->NumAddrBytes & CONFIG_ADDRESS_CYCLES) |
                            (parms->TwoByteReadCmd ? CONFIG_TWO_BYTE_READ : 0) |
                            SelectBusWidth(parms->DataWidth) |
                            ((parms->WaitStates << CONFIG_WAIT_STATES_SHIFT) & CONFIG_WAIT_STATES);
    const uint32_t page_size = parms->PageSize & START_LENGTH;
    WriteVerified(SM_COUNT_REG, config, FrozenLine(1532), "SM_COUNT_REG verify fail");
    WriteVerified(m_SM_START_ADDR_REG, page_size, FrozenLine(1538),
                  "m_SM_START_ADDR_REG verify fail");

    dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              page_size, config & CONFIG_ADDRESS_CYCLES, (config & CONFIG_TWO_BYTE_READ) != 0,
              (config & CONFIG_WAIT_STATES) >> CONFIG_WAIT_STATES_SHIFT);
    SetBusyPollDelay(parms->BusyPollDelay);
}

// Answers the width's bits of SM_COUNT_REG.
uint32_t NANDHardwareAPI::SelectBusWidth(uint32_t width)
{
    m_DataMask = 0;
    m_BusWidth = static_cast<uint8_t>(width);
    const BusSetUp* bus = std::ranges::find(BUS_SET_UPS, width, &BusSetUp::width);
    if (bus == std::end(BUS_SET_UPS)) {
        Raise(ALG_ERROR_ASSERT, FrozenLine(1524), "unsupported data width");
        return 0;
    }
    m_DataMask = bus->data_lines;
    m_Bram2Offset = HasSecondBlockRam() ? bus->slot_offset_two_rams : bus->slot_offset_one_ram;
    m_TwHalfPageUnits = TW_PAGE_RAM_SIZE / 2 / UnitBytes();
    return bus->config;
}

void NANDHardwareAPI::WriteVerified(Address address, uint32_t value, SourceLine line,
                                    const char* message)
{
    Write32(address, value);

    // Without another write in between, a floating bus would still read as the value.
    Write32(m_FPGA_BRAM_p, 0);
    if (Read32(address) != value)
        Raise(ALG_ERROR_ASSERT, line, message);
}

void NANDHardwareAPI::SetBusyPollDelay(uint32_t microseconds)
{
    const bool accelerated =
        m_FpgaVersion == VERSION_ACCELERATED_A || m_FpgaVersion == VERSION_ACCELERATED_B;
    if ((accelerated && m_FpgaRevision >= REVISION_BUSY_WAIT) ||
        m_FpgaVersion == VERSION_ACCELERATED_RECORDS) {
        Write32(m_SM_BUSYWAIT_REG, microseconds * CLOCKS_PER_MICROSECOND);
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", Read32(m_SM_BUSYWAIT_REG));
    } else if (microseconds != 0) {
        dbgprintf(
            "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
            microseconds);
    }
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on)
{
    Switch32(SM_COUNT_REG, CONFIG_INTERLEAVED_VERIFY, on);
}

void NANDHardwareAPI::SM_SetSwitchMask(int bramMux, int dataInput)
{
    Write32(m_SM_SWITCH_DATA_REG, m_DataMask);
    Write32(m_SM_SWITCH_ADX_REG, m_AdxSwitchMask);
    Write32(m_SM_SWITCH_STROBE_REG, m_StrobeSwitchMask);
    TW_DataInputSel(dataInput);
    TW_SetBRAM_Mux(bramMux);
}

void NANDHardwareAPI::SM_ResetSwitchMask()
{
    for (const Address mask : {m_SM_SWITCH_DATA_REG, m_SM_SWITCH_ADX_REG, m_SM_SWITCH_STROBE_REG})
        Write32(mask, 0);
    TW_DataInputSel(DATA_INPUT_STREAM);
    TW_SetBRAM_Mux(BRAM_MUX_RELEASED);
}

void NANDHardwareAPI::TW_DataInputSel(int dataInput)
{
    if (dataInput != DATA_INPUT_STREAM && dataInput != DATA_INPUT_CPU)
        ExcErrorMsg(ALG_ERROR_ASSERT, FrozenLine(2722), SOURCE, "assert failed: false");
    Switch32(m_SM_CTRL_REG, SM_DATA_FROM_CPU, dataInput == DATA_INPUT_CPU);
}

void NANDHardwareAPI::TW_SetBRAM_Mux(int bramMux)
{
    Switch32(m_MS_CTRL_REG, MS_BRAM_MUX, false);
    if (bramMux == BRAM_MUX_SEQUENCER)
        Switch32(m_MS_CTRL_REG, MS_BRAM_MUX_SEQUENCER, true);
    else if (bramMux != BRAM_MUX_RELEASED)
        ExcErrorMsg(ALG_ERROR_ASSERT, FrozenLine(2645), SOURCE, "assert failed: false");
}

void NANDHardwareAPI::SM_SetNandAddr(const uint32_t words[SM_ADDRESS_WORDS], bool second)
{
    const Address slot = m_SM_ADDR_p + (second ? SECOND_SLOT_ADDRESS : 0);
    for (uint32_t cycle = 0; cycle < SM_ADDRESS_WORDS; ++cycle)
        Write32(slot + cycle * WORD_BYTES, words[cycle]);
}

void NANDHardwareAPI::CopyData2BRAM(const uint8_t* data, bool second, uint32_t nBytes)
{
    Address slot = m_FPGA_BRAM_p;
    if (second)
        slot = HasSecondBlockRam() || m_TwRevision != 0 ? m_FPGA_BRAM3_p : slot + SECOND_SLOT_DATA;

    const uint32_t whole = nBytes - nBytes % WORD_BYTES;
    WriteWords(slot, data, whole / WORD_BYTES);
    if (whole < nBytes) {
        uint8_t last[WORD_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF};
        std::copy(data + whole, data + nBytes, last);
        WriteWords(slot + whole, last, 1);
    }
}

void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t units, bool second)
{
    SelectSlot(units, second);
    StartProgram();
}

int NANDHardwareAPI::SM_DataCompareBuff8(uint32_t units, bool second, bool firstMode)
{
    SelectSlot(units, second);
    StartCompare(firstMode);
    return 0;
}

void NANDHardwareAPI::SelectSlot(uint32_t units, bool second)
{
    const uint32_t slot = second ? START_SECOND_SLOT | m_Bram2Offset << START_OFFSET_SHIFT : 0;
    Write32(m_SM_START_ADDR_REG, slot | (units & START_LENGTH));
    if (m_TwRevision != 0)
        Write32(m_TW_BRAM_ADDR_REG, second ? m_TwHalfPageUnits : 0);
}

void NANDHardwareAPI::StartProgram()
{
    Switch32(m_SM_CTRL_REG, SM_START_PROGRAM, true);
}

void NANDHardwareAPI::StartCompare(bool firstMode)
{
    Switch32(m_SM_CTRL_REG, firstMode ? SM_START_COMPARE_FIRST_MODE : SM_START_COMPARE_SECOND_MODE,
             true);
}

// Answers the last status byte, which is 0 when the page is done and nothing timed out.
uint8_t NANDHardwareAPI::AwaitSequencer(uint32_t reads) const
{
    const Address control = m_SM_CTRL_REG;
    uint8_t status = 0;
    do {
        status = static_cast<uint8_t>(Read32(control));
    } while (status != 0 && --reads != 0);
    return status;
}

void NANDHardwareAPI::PulseSequencerReset()
{
    Switch32(m_SM_CTRL_REG, SM_RESET, true);
    Switch32(m_SM_CTRL_REG, SM_RESET, false);
}

uint8_t NANDHardwareAPI::SM_ProgData_GetResult()
{
    const uint8_t status = AwaitSequencer(PROGRAM_STATUS_READS);
    if (status == 0)
        return 0;
    const uint8_t result = ReportFailure(status, PROGRAM_FAILURES);
    PulseSequencerReset();
    return result;
}

void NANDHardwareAPI::SM_AwaitEnd() const
{
    AwaitSequencer(PROGRAM_STATUS_READS);
}

uint8_t NANDHardwareAPI::SM_VerData_GetResult()
{
    uint32_t result = 0;
    if (const uint8_t status = AwaitSequencer(VERIFY_STATUS_READS)) {
        // The reset forgets what the other sockets' compares found.
        result = ReportFailure(status, VERIFY_FAILURES) | Read32(SM_COMP_Q_REG);
        PulseSequencerReset();
    }

    result |= Read32(SM_COMP_Q_REG);
    if (result > UINT8_MAX) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", result);
        Raise(ALG_ERROR_ASSERT, FrozenLine(2091), "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return static_cast<uint8_t>(result);
}
