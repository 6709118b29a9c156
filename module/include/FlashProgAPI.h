// The programming firmware as the module sees it. The operations stand in the order of the
// firmware's table.
#pragma once

#include "module/include/AlgorithmTypes.h"
#include "module/include/Pins.h"
#include "module/include/SourceLine.h"
#include "platform/registers.h"

#include <cstdint>

// What FlashProgAPI::ExceptionThrow throws. It unwinds through the module.
struct ProgException {
    uint32_t code = 0;
    uint16_t line = 0;
    char file[96] = {};     // two schemes put their message here
    char message[256] = {}; // empty when the error has none
};

// ParamStrGet
constexpr int PARAM_IMAGE_SIZE = 18; // in bytes, decimal
constexpr int PARAM_JOB_INFO = 19;

// JobOptionGet
constexpr int JOB_OPTION_BYTE_SWAP = 8; // the firmware swaps the bytes of 16-bit image words

// JobTypeGet
constexpr int JOB_TYPE_PROGRAM = 1;

// CurrentOpGet
constexpr int CURRENT_OP_PROGRAM = 3;
constexpr int CURRENT_OP_PROGRAM_VERIFY = 10; // the verify that follows programming in one job
constexpr int CURRENT_OP_VERIFY = 13;         // a verify on its own

enum SECTOR_KIND_E : int { SECTOR_ERASE = 0, SECTOR_PROGRAM = 1 };
enum SOCKET_STATE_E : int { SOCKET_ACTIVE = 1, SOCKET_SUSPENDED = 4 };
enum READ_PHASE_E : int { READ_PHASE_COMMAND = 1, READ_PHASE_DATA = 2 };
enum BB_SCAN_PHASE_E : int { BB_SCAN_START = 0, BB_SCAN_END = 1 };
enum MASS_STORAGE_CMD_E : int {
    MASS_STORAGE_GET = 1,
    MASS_STORAGE_REPORT = 2,
    MASS_STORAGE_SEEK = 3,
};
constexpr uint64_t MASS_STORAGE_READY = 1;

// RegisterAddrGet
enum REGISTER_ID_E : int {
    REG_DUT_DATA = 0, // four, by socket index
    REG_CONTROL = 4,
    REG_SOCKET_MODE = 5,
    REG_DUT_SELECT = 6,
    REG_DUT_DATA_ENABLE = 7,
    REG_DUT_CONTROL = 8,
    REG_AUX_CONTROL = 9,
    REG_VERSION = 12,
    REG_DUT_READ = 13, // four, by socket index
    REG_PIN_ROUTE = 21,
    REG_MODE = 26,
};

class ProgAPI {
public:
    // A level of 0 is off. `apply` makes the levels set so far take effect together.
    virtual void VccSet(uint16_t level, int apply) = 0;
    virtual void VppSet(uint16_t level, int apply) = 0;
    virtual void VihSet(uint16_t level, int apply) = 0;

    // The last two arguments are always 0.
    virtual void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, int, int) = 0;

    // Nonzero: stop the operation.
    virtual int SysEvtChk() = 0;

    virtual void PinModeSet(PIN_NAME_E pin, PIN_KIND_E kind, PIN_LEVEL_E idle) = 0;
    virtual void DelayFine(uint32_t duration) = 0;
    virtual void DelayCoarse(uint32_t duration) = 0;

    virtual platform::Address SktBaseAddrGet() = 0;
    virtual platform::Address GangSktBaseAddrGet() = 0;
    virtual platform::Address GangSktCompareAddrGet() = 0;
    virtual platform::Address GangSktMaskAddrGet() = 0;

protected:
    ~ProgAPI() = default;
};

class FlashProgAPI : public ProgAPI {
public:
    virtual const char* ParamStrGet(int id) = 0;
    virtual int JobOptionGet(int option) = 0;
    virtual platform::Address SingleSktBaseAddrGet() = 0;
    virtual void PinGroupInit(int group) = 0;

    // Fails the sockets of the mask. 0: no socket is left.
    virtual uint8_t SocketFailSet(AlgorithmTypes::DEV_OP_E op, uint8_t sockets, uint32_t address,
                                  uint16_t data) = 0;

    // Whether a block takes part in erasing or in programming.
    virtual int SectorEnableGet(SECTOR_KIND_E kind, uint32_t sector) = 0;
    virtual void SectorEnableSet(SECTOR_KIND_E kind, uint32_t sector, int on) = 0;

    virtual void BusTimingSet(int timing) = 0;

    // Null when the firmware's memory is exhausted.
    virtual void* BufAlloc(uint32_t bytes) = 0;
    virtual void BufFree(void* buffer) = 0;

    // Nonzero when the job has this setting; only then is the value written.
    virtual int SFValueGet(const char* name, uint32_t* value) = 0;
    virtual int SFStringGet(const char* name, const char** text) = 0;

    virtual void EvtLogPost(const char* text) = 0;
    virtual int PinExists(PIN_NAME_E pin) = 0;

    // Ends the operation by throwing a ProgException. The message may be null.
    virtual void ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                const char* message) = 0;

    // Sockets are numbered 1 to 4 here: socket index s is 4 - s.
    virtual void SocketStateSet(SOCKET_STATE_E state, uint16_t socket) = 0;
    virtual const int* CurrentOpGet() = 0;
    virtual int SocketStateGet(uint16_t socket) = 0;

    // A scratch area that stays the firmware's; answers its size.
    virtual uint32_t WorkSpaceGet(uint8_t** area) = 0;

    // Copies from the image; answers the number of bytes delivered.
    virtual uint32_t ImageBufGet(uint32_t offset, uint8_t* buffer, uint32_t length) = 0;

    virtual void ReadPhaseNotify(READ_PHASE_E phase) = 0;
    virtual void BBScanNotify(BB_SCAN_PHASE_E phase) = 0;
    virtual void PowerStateNotify(int on) = 0;

    // `id` is a REGISTER_ID_E, plus the socket index for the per-socket registers.
    virtual platform::Address RegisterAddrGet(int id) = 0;

    virtual void SectorEnableCommit() = 0;
    virtual int JobTypeGet() = 0;

    // The image stream of the Turbo-Weave engine. A seek answers nonzero when it is done.
    virtual int MassStorageCtrl(MASS_STORAGE_CMD_E command, uint64_t* state, uint64_t* position,
                                uint64_t* extra) = 0;

protected:
    ~FlashProgAPI() = default;
};
