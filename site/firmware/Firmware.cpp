// The firmware's answers about the job: settings, image, selection, memory, sockets and errors.
#include "site/firmware/Firmware.h"

#include "module/include/FlashAlg64.h"

#include <algorithm>
#include <cstdio>

namespace site {
namespace {

// Both getters tell of the question, whether or not the job has the setting in that kind.
template <typename Kind>
const Kind* FindSetting(Firmware& firmware, std::string_view name)
{
    if (firmware.on_setting_asked)
        firmware.on_setting_asked(name);
    const auto found = firmware.settings.find(name);
    // A setting stored in the other kind counts as absent: asking for a number finds nothing where
    // the job has a string.
    if (found == firmware.settings.end() || !std::holds_alternative<Kind>(found->second.value))
        return nullptr;
    // Notes the settings that were really answered, whereas on_setting_asked hears of every
    // question.
    firmware.settings_found.insert(found->first);
    return &std::get<Kind>(found->second.value);
}

// Sockets are numbered from 1 in these calls, so 0 is refused.
bool IsSocketNumber(uint16_t number)
{
    return number >= 1 && number <= MAX_SOCKET_NUM;
}

} // namespace

// Starts every kind of sector from the same selection. SectorEnableSet changes just the copies by
// kind, not m_job_selection.
void Firmware::Select(const Selection& selection)
{
    m_job_selection = selection;
    m_selections.fill(selection);
}

// From here on ImageBufGet is bounded by the device's total size. The pins are cleared first, so a
// second call replaces them.
void Firmware::LearnDevice(FlashAlg64& algorithm)
{
    m_sectors = SectorMap(algorithm);
    m_pins.clear();
    for (const DEVPINS& pin : std::span(algorithm.GetDevPins(), algorithm.GetDevParms()->pin_count))
        m_pins.push_back(pin.pin_name & ~PIN_FIRMWARE_FLAG);
}

void Firmware::Trace(const char* operation, std::initializer_list<int64_t> arguments)
{
    if (!tracing)
        return;
    std::string list;
    // The arguments 0, 5 and 1 give "SectorEnableSet(0, 5, 1)".
    for (const int64_t argument : arguments)
        list += (list.empty() ? "" : ", ") + std::to_string(argument);
    calls.push_back(std::string(operation) + '(' + list + ')');
}

bool Firmware::StopRequested()
{
    return m_stop_requested || (stop_button && stop_button());
}

int Firmware::SysEvtChk()
{
    // Checks count from 1: with stop_at_check at 3, the third call requests the stop and already
    // sees it.
    if (++stop_checks == faults.stop_at_check)
        RequestStop(true);
    const bool stop = StopRequested();
    stops_answered += stop;
    return stop;
}

int Firmware::SFValueGet(const char* name, uint32_t* value)
{
    const auto* const number = FindSetting<uint32_t>(*this, name);
    // Without the setting, *value keeps what the caller put there.
    if (number != nullptr)
        *value = *number;
    return number != nullptr;
}

int Firmware::SFStringGet(const char* name, const char** text)
{
    const auto* const string = FindSetting<std::string>(*this, name);
    // The caller gets a pointer into the stored setting, which must stay unchanged while the text
    // is in use.
    if (string != nullptr)
        *text = string->c_str();
    return string != nullptr;
}

const char* Firmware::ParamStrGet(int id)
{
    if (id != PARAM_IMAGE_SIZE)
        return "";
    // Kept in a member so that the text outlives the call; the next question for the image size
    // overwrites it.
    m_image_size_text = std::to_string(image->Size());
    return m_image_size_text.c_str();
}

int Firmware::JobOptionGet(int option)
{
    return option == JOB_OPTION_BYTE_SWAP && byte_swap;
}

uint32_t Firmware::ImageBufGet(uint32_t offset, uint8_t* buffer, uint32_t length)
{
    // While no sectors are known there is no device end to cut at.
    const uint64_t end = m_sectors.Count() == 0 ? UINT64_MAX : m_sectors.TotalBytes();
    // With a total of 0x1000, a read of 0x200 at 0xF00 is cut to 0x100. An offset of 0x2000 leaves
    // 0 instead of wrapping around.
    const uint64_t left = end - std::min<uint64_t>(offset, end);
    // The smallest of the three is at most the 32-bit request, so the cast loses nothing.
    length = static_cast<uint32_t>(std::min<uint64_t>({length, left, faults.image_read_limit}));
    image->Read(offset, {buffer, length});
    return length;
}

int Firmware::SectorEnableGet(SECTOR_KIND_E kind, uint32_t sector)
{
    return m_selections.at(kind).Has(sector);
}

// At once: many schemes never commit.
void Firmware::SectorEnableSet(SECTOR_KIND_E kind, uint32_t sector, int on)
{
    Trace("SectorEnableSet", {kind, sector, on});
    m_selections.at(kind).Set(sector, on != 0);
}

void Firmware::SectorEnableCommit()
{
    Trace("SectorEnableCommit");
}

void* Firmware::BufAlloc(uint32_t bytes)
{
    // Requests count from 1, refused ones included: refused_buffer at 2 refuses the second request
    // and serves the third.
    return ++buffer_requests == faults.refused_buffer ? nullptr : buffers.Take(bytes);
}

void Firmware::BufFree(void* buffer)
{
    buffers.GiveBack(buffer);
}

uint32_t Firmware::WorkSpaceGet(uint8_t** area)
{
    const std::span<uint8_t> space = m_work_space.Get(faults.work_space_bytes);
    *area = space.data();
    return static_cast<uint32_t>(space.size());
}

// A suspended socket counts as left: the module will resume it.
uint8_t Firmware::SocketFailSet(AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint32_t address,
                                uint16_t data)
{
    failures.push_back({op, mask, address, data});
    // Must come before Remaining is asked, so that the answer takes this failure into account.
    sockets.Fail(mask, {Verdict::Fail, op, address, data});
    return sockets.Remaining();
}

void Firmware::SocketStateSet(SOCKET_STATE_E state, uint16_t socket)
{
    Trace("SocketStateSet", {state, socket});
    // A number out of range is traced but changes nothing. Every state other than SOCKET_SUSPENDED
    // lifts the suspension.
    if (IsSocketNumber(socket))
        sockets.SetSuspended(SocketIndex(socket), state == SOCKET_SUSPENDED);
}

int Firmware::SocketStateGet(uint16_t socket)
{
    constexpr int SOCKET_OUT = 0; // empty or failed

    if (!IsSocketNumber(socket))
        return SOCKET_OUT;
    // With remaining 0b0101 and active 0b0001, the socket at index 2 is suspended and the one at
    // index 1 is out.
    const uint8_t bit = 1 << SocketIndex(socket);
    if ((sockets.Remaining() & bit) == 0)
        return SOCKET_OUT;
    return (sockets.Active() & bit) != 0 ? SOCKET_ACTIVE : SOCKET_SUSPENDED;
}

void Firmware::EvtLogPost(const char* text)
{
    // Logged before the callback, which therefore finds the text already in event_log.
    event_log.emplace_back(text);
    if (on_event)
        on_event(text);
}

// Nothing is noted here: the module may catch the exception, and then the job goes on.
void Firmware::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message)
{
    ++exceptions_thrown;
    ProgException error{code, line};
    // snprintf cuts text that is too long and still terminates it. A null message becomes empty,
    // but `file` has to be a real string.
    std::snprintf(error.file, sizeof error.file, "%s", file);
    std::snprintf(error.message, sizeof error.message, "%s", message != nullptr ? message : "");
    throw error;
}

} // namespace site
