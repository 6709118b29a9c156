// The module-wide wrapper of the firmware object: the socket engine's mode registers, the object
// pool, the error path and a few services that need no algorithm object.
#pragma once

#include "module/include/FlashProgAPI.h"

#include <cstddef>
#include <cstdint>

class BadBlockMgr;

class LM_Phapi {
public:
    static constexpr uint32_t POOL_BYTES = 14336;
    static constexpr uint32_t POOL_BUFFERS = 14;
    static constexpr int DEFAULT_WAIT_STATES = -1;

    // Puts the wrapper and the pool in the state of a freshly loaded module.
    static void StartUp();

    // The first registration also initialises, and raises nothing: a board that is not recognised
    // is printed, and raised by the next Instance(). A later one only replaces the pointer.
    static void LMRegisterAPI(FlashProgAPI* api);
    static void RegisterAPI(BadBlockMgr* scheme) { m_BBMgr_p = scheme; }

    // theLM_Phapi, initialised if it was not yet. Needs a registered firmware object.
    static LM_Phapi& Instance();
    void Initialize();
    static void InitCallbackSet(void (*callback)());

    // The wait states, 0 to 15 or DEFAULT_WAIT_STATES, of the FPGA's chip select.
    void SetFPGAAccessWS(int ws);

    uint16_t ActiveDUTMaskGet() const;
    uint16_t ActiveSocketMaskGet() const; // the same four bits, reversed

    // Whom the single-socket window reads, 1 to 4. True in single-socket mode.
    bool ActiveReadDUTGet(uint16_t& dut) const;
    bool ActiveReadSocketGet(uint16_t& socket) const;

    void SetGangSktMode(uint16_t mask) const;
    void SetSingleSktMode(uint16_t dut) const; // 1 to 4, or 0 for none
    void EnableHWByteSwap(bool on) const;
    void EnableAddressShift(bool on) const;
    void Set32BitAddressShift(int mode) const;
    void SetNandLegacyMode(bool on) const;
    uint16_t FPGAVerGet() const;
    void SetGNGWSBit(bool on) const;
    void ScopePinSet(bool on) const;
    void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E frequency) const;
    platform::Address SingleSktBaseAddrGet() const { return m_SingleSktBase_p; }
    platform::Address GangSktBaseAddrGet() const { return m_GangSktBase_p; }

    // The pool of long-lived objects is a stack: a release frees the newest buffer, whatever
    // pointer it is given. Exhaustion raises 31; before a firmware object is registered the
    // answer is null.
    static void* AlignedBufGet(size_t size, size_t alignment = 4);
    static void AlignedBufFree(void* buffer);
    static uint32_t PoolBuffersInUse();
    static size_t PoolBytesInUse();

    // Raises the error in the firmware. Before one is registered it prints the error and returns.
    static void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message);

    // The debug console's form of an error, for where raising it is no way out.
    static void PrintError(uint16_t line, const char* file, const char* message);

    // The last failure of each socket.
    void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint64_t status);
    void SocketFailStatusGet(int nDUT, AlgorithmTypes::DEV_OP_E& op, uint64_t& status) const;
    void SocketFailStatusClear();

    static uint32_t ClockMS();

    static inline FlashProgAPI* m_flashapi_p = nullptr;
    static inline bool m_initialized = false;
    static inline BadBlockMgr* m_BBMgr_p = nullptr;
    bool m_DebugMsgEnabled = false;

private:
    enum BOARD_E : uint32_t { BOARD_UNKNOWN, BOARD_FPGA_ON_CS3, BOARD_FPGA_ON_CS0 };

    struct FailStatus {
        AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::NONE;
        uint64_t status = 0;
    };

    // Initialize without raising: false, and nothing set up, when the board is not recognised.
    bool SetUp();
    void FetchRegisterAddresses();
    bool DetectBoard();
    static void RunInitCallbacks();

    uint32_t m_DefaultWS = 8;
    BOARD_E m_BoardType = BOARD_UNKNOWN;
    platform::Address m_DutSelReg_p = 0;
    platform::Address m_SktModeReg_p = 0;
    platform::Address m_OscCtrlReg_p = 0;
    platform::Address m_OscFreqReg_p = 0;
    platform::Address m_ModeReg_p = 0;
    platform::Address m_VersionReg_p = 0;
    platform::Address m_ScopeReg_p = 0;
    platform::Address m_SingleSktBase_p = 0;
    platform::Address m_GangSktBase_p = 0;
    platform::Address m_GangCompareReg_p = 0;
    platform::Address m_GangMaskReg_p = 0;
    FailStatus m_SktFailStatus[MAX_SOCKET_NUM] = {};
};

extern LM_Phapi theLM_Phapi;

// Entries for plain C. Each initialises LM_Phapi if that is still to do.
extern "C" {
uint16_t ActiveDUTMaskGet();
uint16_t ActiveSocketMaskGet();
void ScopePinSet(bool on);
platform::Address SingleSktBaseAddrGet();
platform::Address GangSktBaseAddrGet();
int SysEvtChk();

// Ends the operation with an error. The message may be null.
[[noreturn]] void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* message);

// Posts a text to the event log line by line, in pieces of at most EVENT_LOG_WIDTH.
void Post2EvtLog(const char* text);

// To the event log when "Debug Messages in Eventlog" is on, else to the debug console.
[[gnu::format(printf, 1, 2)]] int fc_printf(const char* format, ...);
}

constexpr size_t EVENT_LOG_WIDTH = 85;
