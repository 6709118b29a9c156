// The firmware as a scheme uses it: settings, errors, the event log, socket verdicts, the block
// selection, memory and the image. Every scheme is one; a helper class takes it by reference.
//
// Names and messages with numbers in them are Texts:
//     RequiredSetting(Text("QMP Partition %d Start", n))
#pragma once

#include "module/bbm/Fields.h"
#include "module/bbm/Messages.h"
#include "module/frame/FirmwareBuffer.h"
#include "module/frame/Text.h"
#include "module/include/FlashProgAPI.h"
#include "module/include/SourceLine.h"

#include <cstdint>
#include <optional>

// What the firmware is told about a socket whose bad blocks break a rule.
struct FailReport {
    AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::READ;
    uint32_t address = 0;
    uint16_t data = 1;
};

class SchemeKit {
public:
    static constexpr uint32_t SOCKETS[MAX_SOCKET_NUM] = {0, 1, 2, 3};
    static constexpr uint32_t SOCKETS_AS_SHOWN[MAX_SOCKET_NUM] = {3, 2, 1, 0}; // Skt1 to Skt4
    static constexpr const char* NO_MEMORY = "Malloc is not successful.";

    SchemeKit(FlashProgAPI* api, const char* file_name, uint32_t dev_blocks)
        : m_flashapi_p(api), m_file_name(file_name), m_dev_blocks(dev_blocks)
    {}

    uint32_t DeviceBlocks() const { return m_dev_blocks; }

    // --- Settings ---

    bool IsProgramJob() const { return m_flashapi_p->JobTypeGet() == JOB_TYPE_PROGRAM; }
    std::optional<uint32_t> FindSetting(const char* name) const;
    uint32_t Setting(const char* name, uint32_t preset = 0) const;
    // 553 for an absent one: "Missing parameter" and its name, or the scheme's own message.
    uint32_t RequiredSetting(const char* name, SourceLine line = ThisLine()) const;
    uint32_t RequiredSetting(const char* name, const char* if_absent,
                             SourceLine line = ThisLine()) const;
    const char* TextSetting(const char* name) const; // null when absent

    // --- Errors: they end the job on all sockets, and name the scheme's registered file ---

    [[noreturn]] void Raise(ALG_ERROR_E code, const char* message = nullptr,
                            SourceLine line = ThisLine()) const;
    void Require(bool holds, const char* message, ALG_ERROR_E code = ALG_ERROR_SETUP,
                 SourceLine line = ThisLine()) const;
    void RequireInRange(bool holds, SourceLine line = ThisLine()) const; // 40, without a message
    // 32. The message is the whole text, "assert failed: ...".
    void Assert(bool holds, const char* message, SourceLine line = ThisLine()) const;

    // --- The event log; the debug console is dbgprintf ---

    [[gnu::format(printf, 2, 3)]] void Log(const char* format, ...) const;
    // Only when the debug level is `level` or more.
    [[gnu::format(printf, 3, 4)]] void LogAt(uint32_t level, const char* format, ...) const;
    // Takes the level from "Debug Messages in Eventlog", and answers it.
    uint32_t ReadDebugLevel(uint32_t at_least = 0);

    // --- Sockets, by index ---

    // The number that the operator knows the socket by.
    static constexpr uint32_t Shown(uint32_t socket) { return MAX_SOCKET_NUM - socket; }

    // Posts the line, if there is one, and fails the socket. True when that leaves none.
    bool FailSocket(uint32_t socket, const char* line, FailReport report = {});
    // For a fault that may follow from an earlier one: does nothing for a socket that has failed.
    void FailOnce(uint32_t socket, const char* line);
    // What FailSocket has done since NewDevicesNotify, for the base rules too.
    bool HasFailed(uint32_t socket) const { return (m_failed_sockets >> socket) & 1; }
    bool NoSocketLeft() const { return m_no_socket_left; }
    // Holds a part, and has not failed.
    bool IsActive(uint32_t socket) const;

    // --- The blocks to program, as image blocks. A range ends with the device at the latest ---

    void Select(uint32_t first, uint32_t count = 1, SECTOR_KIND_E kind = SECTOR_PROGRAM) const;
    void Deselect(uint32_t first, uint32_t count = 1, SECTOR_KIND_E kind = SECTOR_PROGRAM) const;
    void CommitSelection() const { m_flashapi_p->SectorEnableCommit(); }
    bool IsSelected(uint32_t block, SECTOR_KIND_E kind = SECTOR_PROGRAM) const;
    // Only a block that the job writes can collide with another, or need a good one.
    bool WillProgram(uint32_t block) const { return IsProgramJob() && IsSelected(block); }

    // --- Memory and the image ---

    // 553 with the message when the firmware refuses.
    template <typename T>
    FirmwareBuffer<T> Allocate(uint64_t count, const T& fill = T{}, const char* refusal = NO_MEMORY,
                               SourceLine line = ThisLine()) const
    {
        FirmwareBuffer<T> buffer(*m_flashapi_p, count, fill);
        Require(static_cast<bool>(buffer), refusal, ALG_ERROR_SETUP, line);
        return buffer;
    }

    // The first bytes of the firmware's scratch area; 545 when it is smaller.
    Bytes WorkSpace(uint64_t bytes, SourceLine line = ThisLine()) const;

    // 552 when the image ends before the buffer is full.
    void ReadImage(uint64_t offset, Bytes buffer, SourceLine line = ThisLine()) const;
    uint32_t ReadImageLe32(uint64_t offset, SourceLine line = ThisLine()) const;
    // What lies past the image's end reads as erased. Answers the bytes that the image had.
    uint32_t ReadImagePadded(uint64_t offset, Bytes buffer) const;

protected:
    ~SchemeKit() = default;

    void ForgetFailedSockets();

    FlashProgAPI* m_flashapi_p = nullptr;
    const char* m_file_name = nullptr;
    uint32_t m_dev_blocks = 0;
    uint32_t m_debug_level = 0;

private:
    void SetSelection(SECTOR_KIND_E kind, uint32_t first, uint32_t count, bool on) const;
    [[gnu::format(printf, 2, 0)]] void LogV(const char* format, va_list arguments) const;
    [[noreturn]] void RaiseMissing(const char* name, SourceLine line) const;

    uint8_t m_failed_sockets = 0;
    bool m_no_socket_left = false;
};
