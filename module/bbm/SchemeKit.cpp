#include "module/bbm/SchemeKit.h"

#include "module/frame/LM_Phapi.h"

#include <algorithm>
#include <cstdlib>

std::optional<uint32_t> SchemeKit::FindSetting(const char* name) const
{
    uint32_t value = 0;
    if (!m_flashapi_p->SFValueGet(name, &value))
        return std::nullopt;
    return value;
}

uint32_t SchemeKit::Setting(const char* name, uint32_t preset) const
{
    return FindSetting(name).value_or(preset);
}

uint32_t SchemeKit::RequiredSetting(const char* name, SourceLine line) const
{
    const std::optional<uint32_t> value = FindSetting(name);
    if (!value)
        RaiseMissing(name, line);
    return *value;
}

// Apart, so that the message lies on the stack only when it is raised.
void SchemeKit::RaiseMissing(const char* name, SourceLine line) const
{
    Raise(ALG_ERROR_SETUP, Text("Missing parameter: %s", name), line);
}

uint32_t SchemeKit::RequiredSetting(const char* name, const char* if_absent, SourceLine line) const
{
    const std::optional<uint32_t> value = FindSetting(name);
    Require(value.has_value(), if_absent, ALG_ERROR_SETUP, line);
    return *value;
}

const char* SchemeKit::TextSetting(const char* name) const
{
    const char* text = nullptr;
    m_flashapi_p->SFStringGet(name, &text);
    return text;
}

void SchemeKit::Raise(ALG_ERROR_E code, const char* message, SourceLine line) const
{
    m_flashapi_p->ExceptionThrow(code, static_cast<uint16_t>(line), m_file_name, message);
    std::abort(); // the firmware has thrown
}

void SchemeKit::Require(bool holds, const char* message, ALG_ERROR_E code, SourceLine line) const
{
    if (!holds)
        Raise(code, message, line);
}

void SchemeKit::RequireInRange(bool holds, SourceLine line) const
{
    Require(holds, nullptr, ALG_ERROR_RANGE, line);
}

void SchemeKit::Assert(bool holds, const char* message, SourceLine line) const
{
    Require(holds, message, ALG_ERROR_ASSERT, line);
}

void SchemeKit::LogV(const char* format, va_list arguments) const
{
    PostEventV(*m_flashapi_p, format, arguments);
}

void SchemeKit::Log(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    LogV(format, arguments);
    va_end(arguments);
}

void SchemeKit::LogAt(uint32_t level, const char* format, ...) const
{
    if (m_debug_level < level)
        return;
    va_list arguments;
    va_start(arguments, format);
    LogV(format, arguments);
    va_end(arguments);
}

uint32_t SchemeKit::ReadDebugLevel(uint32_t at_least)
{
    m_debug_level = std::max(Setting("Debug Messages in Eventlog"), at_least);
    return m_debug_level;
}

bool SchemeKit::FailSocket(uint32_t socket, const char* line, FailReport report)
{
    if (line != nullptr)
        m_flashapi_p->EvtLogPost(line);
    const auto mask = static_cast<uint8_t>(1 << socket);
    const bool none_left =
        m_flashapi_p->SocketFailSet(report.op, mask, report.address, report.data) == 0;
    m_failed_sockets |= mask;
    m_no_socket_left |= none_left;
    return none_left;
}

void SchemeKit::FailOnce(uint32_t socket, const char* line)
{
    if (!HasFailed(socket))
        FailSocket(socket, line);
}

void SchemeKit::ForgetFailedSockets()
{
    m_failed_sockets = 0;
    m_no_socket_left = false;
}

bool SchemeKit::IsActive(uint32_t socket) const
{
    return (ActiveDUTMaskGet() >> socket) & 1;
}

void SchemeKit::SetSelection(SECTOR_KIND_E kind, uint32_t first, uint32_t count, bool on) const
{
    for (uint32_t block = first; block < m_dev_blocks && block - first < count; ++block)
        m_flashapi_p->SectorEnableSet(kind, block, on);
}

void SchemeKit::Select(uint32_t first, uint32_t count, SECTOR_KIND_E kind) const
{
    SetSelection(kind, first, count, true);
}

void SchemeKit::Deselect(uint32_t first, uint32_t count, SECTOR_KIND_E kind) const
{
    SetSelection(kind, first, count, false);
}

bool SchemeKit::IsSelected(uint32_t block, SECTOR_KIND_E kind) const
{
    return m_flashapi_p->SectorEnableGet(kind, block) != 0;
}

Bytes SchemeKit::WorkSpace(uint64_t bytes, SourceLine line) const
{
    uint8_t* area = nullptr;
    const uint32_t size = m_flashapi_p->WorkSpaceGet(&area);
    Require(area != nullptr && size >= bytes, "Work Space not large enough, check Database !!!",
            ALG_ERROR_DATABASE, line);
    return {area, static_cast<size_t>(bytes)};
}

uint32_t SchemeKit::ReadImagePadded(uint64_t offset, Bytes buffer) const
{
    const auto wanted = static_cast<uint32_t>(buffer.size());
    uint32_t delivered = 0;
    if (offset <= UINT32_MAX)
        delivered = m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), buffer.data(), wanted);
    delivered = std::min(delivered, wanted);
    FillBytes(buffer.subspan(delivered));
    return delivered;
}

void SchemeKit::ReadImage(uint64_t offset, Bytes buffer, SourceLine line) const
{
    Require(ReadImagePadded(offset, buffer) == buffer.size(), "ImageBufGet Failed",
            ALG_ERROR_INCOMPATIBLE, line);
}

uint32_t SchemeKit::ReadImageLe32(uint64_t offset, SourceLine line) const
{
    uint8_t field[4] = {};
    ReadImage(offset, field, line);
    return GetLe32(field, 0);
}
