// The driver of the FPGA socket engine, which runs the NAND buses of four sockets at once: cycle by
// cycle for the processor, page by page with its sequencer, or from the firmware's image stream.
//
// A unit is one bus transfer. In a buffer it is a byte on an 8-bit bus, and two bytes, bits 15-8
// first, on a 16-bit bus. Socket index s is bit s of every mask.
#pragma once

#include "module/include/FlashProgAPI.h"
#include "platform/registers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The set-up of the sequencer.
struct NAND_API_PARMS {
    uint32_t PageSize = 0;       // main and spare area, in units
    uint32_t NumAddrBytes = 0;   // 3 to 5
    uint32_t DataWidth = 0;      // 8 or 16
    uint32_t WaitStates = 0;     // 0 to 7
    bool TwoByteReadCmd = false; // a page read needs 30h after its address
    uint32_t BusyPollDelay = 0;  // microseconds
};

constexpr uint32_t TW_PAGE_RAM_SIZE = 0x4800; // bytes

// The control register's bit for an FPGA address line; 0 for any other pin.
constexpr uint32_t GetAdxRegValue(PIN_NAME_E pin)
{
    return pin >= PIN_ADX0 && pin <= PIN_ADX31 ? uint32_t{1} << (pin - PIN_ADX0) : 0;
}

class NANDHardwareAPI {
public:
    using SocketUnits = std::array<uint16_t, MAX_SOCKET_NUM>;
    using SectorBitErrors = std::array<uint8_t, MAX_SOCKET_NUM>;

    // The sequencer takes a word for each address cycle, as AddressCycle does.
    static constexpr uint32_t SM_ADDRESS_WORDS = 5;

    // Who reads the block RAM, and who fills it.
    static constexpr int BRAM_MUX_RELEASED = 0;
    static constexpr int BRAM_MUX_SEQUENCER = 2;
    static constexpr int DATA_INPUT_STREAM = 0;
    static constexpr int DATA_INPUT_CPU = 1;

    // What the stream engine loads at a time while the module does not drive it.
    static constexpr int TW_IDLE_PAGES = 16;

    // ---- The object and its engine

    // In LM_Phapi's pool.
    static NANDHardwareAPI* CreateObj();
    static void DeleteObj(NANDHardwareAPI* driver);

    NANDHardwareAPI() = default;
    NANDHardwareAPI(const NANDHardwareAPI&) = delete;
    NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;
    virtual ~NANDHardwareAPI();

    // Recognises and tests the engine. 1 without a firmware object, else 0.
    int Initialize(FlashProgAPI* api, bool legacyX16);

    uint16_t FpgaVersion() const { return m_FpgaVersion; }
    bool SpeedUpInstalled() const { return m_bSpeedUp; } // the engine has a sequencer
    bool IsTWSupported() const;
    bool IsDUTSpecificCESupported() const;
    bool HasBitErrorRecords() const { return m_ERRB_RECORD_p != 0; }
    uint8_t ErrBitsAllowedPerSector() const { return m_ErrBitsAllowedPerSector; }

    void SetFPGADefaults();
    void RestoreHWDefaults();
    void FPGARegisterTest();
    void FPGATest_BRAM();
    void ExceptionThrow(uint32_t code, SourceLine line, const char* file,
                        const char* message) const;

    // ---- Pins

    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
    void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t socketMask);
    void ExtPinEnable(bool on);

    // Drives the data lines with a value, or lets go of them. Only in legacy x16 pin mode.
    void SetDataPins(uint16_t value, bool drive);

    // ---- Single bus cycles, on every enabled socket

    void CommandCycle(uint8_t command) { LatchCycle(m_CleMask, command); }

    // Bits 8s to 8s + 7 are the byte for socket index s.
    void AddressCycle(uint32_t bytes);

    void GangWrite(uint16_t unit) { platform::Write16(m_DATA_REG, unit); }
    void PerSocketWrite(const SocketUnits& units);

    // Read cycles that answer the sockets which differ, in the bits that the compare-mask register
    // leaves open: from the compare register, or each from its own unit.
    uint16_t GangRead() { return platform::Read16(m_DATA_REG); }
    uint16_t PerSocketCompare(const SocketUnits& expected);

    // What a socket delivered in the last read cycle.
    uint16_t ReadBack(uint32_t socket) const { return platform::Read16(m_DUT_READ_REG[socket]); }

    // A read cycle of the one socket that the firmware has routed to the single-socket window.
    uint16_t SingleSocketRead() { return platform::Read16(m_SINGLE_DATA_REG); }

    // ---- Bursts of n units

    void DataWriteBuff8(const uint8_t* data, uint32_t n);
    void DataWriteBuff16(const uint8_t* data, uint32_t n);

    // The sockets that differ anywhere.
    uint16_t DataCompareBuff8(const uint8_t* expected, uint32_t n);
    uint16_t DataCompareBuff16(const uint8_t* expected, uint32_t n);

    // The sockets that differ in more than `allowed` bits. Counting stops there: firstFail[s] then
    // gets unit index | count << 24. Both arrays have an entry per socket and may be null.
    uint16_t DataCompareBuff8(const uint8_t* expected, uint32_t n, int32_t allowed,
                              uint32_t* firstFail, int32_t* counts);
    uint16_t DataCompareBuff16(const uint8_t* expected, uint32_t n, int32_t allowed,
                               uint32_t* firstFail);

    // The bit errors of the sequencer's last compare: a byte per socket if HasBitErrorRecords, else
    // a nibble. With a limit per sector it also adds them to counts[sector][socket].
    uint32_t GetBitErrStatus(std::span<SectorBitErrors> counts, uint16_t mainBytes,
                             uint16_t spareBytes);

    // ---- The sequencer. It has two slots, so that one can be filled while the other is in use.

    void SM_Clear();
    void SM_InitNandParameters(const NAND_API_PARMS* parms);
    void SM_SetInterleavedVerify(bool on);

    // Hands the NAND lines to the sequencer, and back to the processor.
    void SM_SetSwitchMask(int bramMux, int dataInput);
    void SM_ResetSwitchMask();
    void TW_DataInputSel(int dataInput);
    void TW_SetBRAM_Mux(int bramMux);

    void SM_SetNandAddr(const uint32_t words[SM_ADDRESS_WORDS], bool second);
    void CopyData2BRAM(const uint8_t* data, bool second, uint32_t nBytes);

    // Start a page, on either bus width, and return at once.
    void SM_DataWriteBuff8(uint32_t units, bool second);
    int SM_DataCompareBuff8(uint32_t units, bool second, bool firstMode);

    // Wait for the page and answer the sockets that failed. One that timed out is also set in the
    // upper nibble; 0xFF is a failure of the sequencer itself.
    uint8_t SM_ProgData_GetResult();
    uint8_t SM_VerData_GetResult();
    // Waits as long for the page to end, and reports nothing: for the way out of an error, which
    // must not take the sequencer's lines while it still drives a part.
    void SM_AwaitEnd() const;

    // ---- The Turbo-Weave stream engine, which loads the page RAM in 512-byte pages

    void SD_MassStorageWaitDone();
    void SD_MassStorageLoad(int pages);
    void SD_MassStorageLoad(bool buffer);
    void SD_MassStorageSetNumPages(int pages);
    void TW_MassStorageSetAddrWrapMode(int on);
    int TW_MassStorageGetCurrentBRAMBuffer() const;
    void TW_MassStorageSetBRAMAddr(uint32_t address);

    // Starts the sequencer on data in the page RAM. With setCount the engine counts the bytes as
    // taken from the stream.
    void TW_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t units, uint32_t bramByteAddr,
                    bool firstMode, bool setCount, bool second);
    void TW_CopyBRAMBuffer(uint8_t* dst, uint32_t nBytes, uint32_t byteAddr, bool setCount);
    void TW_Reset();

private:
    using Address = platform::Address;

    static constexpr uint16_t EVERY_SOCKET_OWN_DATA = 0xFFFF; // m_DUT_DATA_EN_REG
    static constexpr uint16_t MODE_COMPARE_OWN_DATA = 0x0008; // m_MODE_REG

    // A check that failed, and the source line by which it is known.
    struct Fault {
        SourceLine line;
        const char* message;
    };

    void Raise(ALG_ERROR_E code, SourceLine line, const char* message = nullptr) const;

    // SM_Clear, answering the first check that fails in place of raising it.
    std::optional<Fault> ResetSequencer();

    void FetchRegisterAddresses();
    void RecogniseEngine();
    void RecogniseStandardEngine();
    void RecogniseAcceleratedEngine();
    void RecogniseTurboWeaveEngine();
    void RejectObsoleteRevision(uint8_t revision, SourceLine line) const;
    Address Window() const;
    bool HasSecondBlockRam() const;

    void InitLegacyPins(PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void RouteReadStrobe(PIN_NAME_E oe);
    void RouteWriteStrobe(PIN_NAME_E we);
    void RouteLatchLines(PIN_NAME_E ale, PIN_NAME_E cle);
    void RouteToSequencer(PIN_NAME_E pin);
    void AssertExtPinsSupported(SourceLine line) const;

    void LatchCycle(uint32_t latch, uint8_t byte);
    void LoadSocketData(const SocketUnits& units);
    template <typename Cycle>
    void WithSocketData(const SocketUnits& units, Cycle cycle);

    template <uint32_t UNIT_BYTES>
    uint16_t CompareCountingBits(const uint8_t* expected, uint32_t n, int32_t allowed,
                                 uint32_t* firstFail, int32_t* counts);
    void ReadBitErrorSettings();
    void CheckSectorStructure(SourceLine line) const;
    uint32_t UnitBytes() const { return m_BusWidth / 8; }

    uint32_t SelectBusWidth(uint32_t width);
    void WriteVerified(Address address, uint32_t value, SourceLine line, const char* message);
    void SetBusyPollDelay(uint32_t microseconds);
    void SelectSlot(uint32_t units, bool second);
    void StartProgram();
    void StartCompare(bool firstMode);
    uint8_t AwaitSequencer(uint32_t reads) const;
    void PulseSequencerReset();

    bool StreamIsBusy() const;
    void SetStreamByteCount(uint32_t bytes);

    Address m_SINGLE_DATA_REG = 0;
    Address m_DATA_REG = 0;
    Address m_COMPARE_REG = 0;
    Address m_CTRL_REG = 0;
    Address m_DUT_DATA_REG[MAX_SOCKET_NUM] = {};
    Address m_DUT_READ_REG[MAX_SOCKET_NUM] = {};
    Address m_DUT_DATA_EN_REG = 0;
    Address m_MODE_REG = 0;
    Address m_PIN_ROUTE_REG = 0;
    Address m_DUT_CTRL_REG = 0;
    Address m_AUX_CTRL_REG = 0;
    Address m_EXT_PIN_CFG_REG = 0;
    Address m_EXT_PIN_REG = 0;
    Address m_FPGA_BRAM_p = 0;
    Address m_SM_ADDR_p = 0;
    Address m_FPGA_BRAM3_p = 0;
    Address m_SM_CTRL_REG = 0;
    Address SM_COUNT_REG = 0;
    Address m_SM_START_ADDR_REG = 0;
    Address m_SM_SWITCH_DATA_REG = 0;
    Address m_SM_SWITCH_ADX_REG = 0;
    Address m_SM_SWITCH_STROBE_REG = 0;
    Address m_SM_PIN_MUX_REG = 0;
    Address SM_COMP_Q_REG = 0;
    Address m_ERRB_REG = 0;
    Address m_ERRB_RECORD_p = 0; // 0 on an engine without records
    Address m_SM_BUSYWAIT_REG = 0;
    Address m_MS_CTRL_REG = 0;
    Address m_MS_COUNT_A_REG = 0;
    Address m_MS_COUNT_B_REG = 0;
    Address m_MS_BRAM_ADDR_REG = 0;
    Address m_TW_BRAM_ADDR_REG = 0;

    uint32_t m_TwHalfPageUnits = 0;

    // The lines that the sequencer takes over.
    uint32_t m_DataMask = 0;
    uint32_t m_AdxSwitchMask = 0;
    uint32_t m_StrobeSwitchMask = 0;

    // In the control register.
    uint32_t m_AleMask = 0;
    uint32_t m_CleMask = 0;

    uint32_t m_Bram2Offset = 0; // of the second slot, in units
    FlashProgAPI* m_FlashAPI_p = nullptr;
    uint16_t m_FpgaVersion = 12;
    uint8_t m_FpgaRevision = 0; // 0 in the Turbo-Weave family
    uint8_t m_TwRevision = 0;   // 0 in the others
    uint8_t m_BusWidth = 8;
    bool m_bLegacyX16 = false;
    bool m_bSpeedUp = false;
    uint8_t m_ErrBitsAllowedPerSector = 0;
    uint8_t m_SectorStructure = 0;

    // Each register test goes on from where the last one left these.
    uint16_t m_TestPatterns[12] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                   0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF, 0x0000};
};

// The single cycles are inline because a job without the sequencer runs one for every byte.

inline void NANDHardwareAPI::LatchCycle(uint32_t latch, uint8_t byte)
{
    platform::Modify32(m_CTRL_REG, 0, latch);
    GangWrite(byte);
    platform::Modify32(m_CTRL_REG, latch, 0);
}

inline void NANDHardwareAPI::LoadSocketData(const SocketUnits& units)
{
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        platform::Write16(m_DUT_DATA_REG[socket], units[socket]);
}

// During `cycle` each socket takes its own unit in place of the gang data.
template <typename Cycle>
inline void NANDHardwareAPI::WithSocketData(const SocketUnits& units, Cycle cycle)
{
    LoadSocketData(units);
    const uint16_t enabled = platform::Read16(m_DUT_DATA_EN_REG);
    platform::Write16(m_DUT_DATA_EN_REG, EVERY_SOCKET_OWN_DATA);
    cycle();
    platform::Write16(m_DUT_DATA_EN_REG, enabled);
    LoadSocketData({});
}

inline void NANDHardwareAPI::AddressCycle(uint32_t bytes)
{
    SocketUnits units = {};
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        units[socket] = static_cast<uint8_t>(bytes >> 8 * socket);
    WithSocketData(units, [this] { LatchCycle(m_AleMask, 0); });
}

inline void NANDHardwareAPI::PerSocketWrite(const SocketUnits& units)
{
    WithSocketData(units, [this] { GangWrite(0); });
}

inline uint16_t NANDHardwareAPI::PerSocketCompare(const SocketUnits& expected)
{
    LoadSocketData(expected);
    const uint16_t mode = platform::Read16(m_MODE_REG);
    platform::Write16(m_MODE_REG, mode | MODE_COMPARE_OWN_DATA);
    const uint16_t differing = GangRead();
    platform::Write16(m_MODE_REG, mode);
    LoadSocketData({});
    return differing;
}
