// LM_Phapi's services: the object pool, the error path, the fail status, the log and the clock.
#include "module/frame/LM_Phapi.h"

#include "module/frame/Text.h"
#include "platform/console.h"
#include "platform/timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* SOURCE = "LM_Phapi";

alignas(std::max_align_t) uint8_t PsHeapBuff[LM_Phapi::POOL_BYTES];

// Entry n is the offset from which buffer n is, or would be, taken.
size_t pPsElements[LM_Phapi::POOL_BUFFERS + 1];
uint32_t pPSCurPtrNum = 0;

void (*InitializeCallBacks[10])();
int nNumInitCB = 0;

constexpr uint32_t MILLISECONDS_PER_CLOCK_WRAP = 4294967;
uint32_t last_clock_reading = 0;
uint32_t clock_offset_ms = 0;

constexpr size_t RoundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

FlashProgAPI& Firmware()
{
    LM_Phapi::Instance();
    return *LM_Phapi::m_flashapi_p;
}

void PostInPieces(std::string_view line)
{
    while (!line.empty()) {
        char piece[EVENT_LOG_WIDTH + 1] = {};
        line.remove_prefix(line.copy(piece, EVENT_LOG_WIDTH));
        Firmware().EvtLogPost(piece);
    }
}

} // namespace

// The callbacks stay: static initialisers register them before the process starts.
void LM_Phapi::StartUp()
{
    theLM_Phapi = LM_Phapi();
    m_flashapi_p = nullptr;
    m_initialized = false;
    m_BBMgr_p = nullptr;
    pPSCurPtrNum = 0;
    std::ranges::fill(PsHeapBuff, 0);
    last_clock_reading = 0;
    clock_offset_ms = 0;
}

void* LM_Phapi::AlignedBufGet(size_t size, size_t alignment)
{
    if (pPSCurPtrNum == POOL_BUFFERS) {
        ExceptionThrow(ALG_ERROR_POOL, 136, SOURCE, "too many elements allocated");
        return nullptr;
    }
    size = std::max<size_t>(size, 1);
    const size_t start = RoundUp(pPsElements[pPSCurPtrNum], alignment);
    if (start > POOL_BYTES || size > POOL_BYTES - start) {
        ExceptionThrow(ALG_ERROR_POOL, 153, SOURCE,
                       Text("unable to alloc %d bytes", static_cast<int>(size)));
        return nullptr;
    }
    pPsElements[++pPSCurPtrNum] = RoundUp(start + size, 4);
    return PsHeapBuff + start;
}

void LM_Phapi::AlignedBufFree(void*)
{
    if (pPSCurPtrNum > 0)
        --pPSCurPtrNum;
}

uint32_t LM_Phapi::PoolBuffersInUse()
{
    return pPSCurPtrNum;
}

size_t LM_Phapi::PoolBytesInUse()
{
    return pPsElements[pPSCurPtrNum];
}

void LM_Phapi::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message)
{
    if (m_flashapi_p != nullptr)
        m_flashapi_p->ExceptionThrow(code, line, file, message);
    else
        PrintError(line, file, message);
}

void LM_Phapi::PrintError(uint16_t line, const char* file, const char* message)
{
    if (message != nullptr)
        dbgprintf("Error at %s line %d: %s\n", file, line, message);
    else
        dbgprintf("Error at %s line %d\n", file, line);
}

void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint64_t status)
{
    for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        if ((mask >> dut) & 1)
            m_SktFailStatus[dut] = {op, status};
    }
}

void LM_Phapi::SocketFailStatusGet(int nDUT, AlgorithmTypes::DEV_OP_E& op, uint64_t& status) const
{
    if (nDUT < 0)
        return ExceptionThrow(ALG_ERROR_ASSERT, 880, SOURCE, "assert failed: nDUT>=0");
    if (nDUT >= static_cast<int>(MAX_SOCKET_NUM))
        return ExceptionThrow(ALG_ERROR_ASSERT, 881, SOURCE, "assert failed: nDUT<MAX_SOCKET_NUM");
    op = m_SktFailStatus[nDUT].op;
    status = m_SktFailStatus[nDUT].status;
}

void LM_Phapi::SocketFailStatusClear()
{
    std::ranges::fill(m_SktFailStatus, FailStatus{});
}

void LM_Phapi::InitCallbackSet(void (*callback)())
{
    if (nNumInitCB == std::ssize(InitializeCallBacks))
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
    else
        InitializeCallBacks[nNumInitCB++] = callback;
}

void LM_Phapi::RunInitCallbacks()
{
    for (int i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        if (InitializeCallBacks[i] != nullptr)
            InitializeCallBacks[i]();
    }
}

uint32_t LM_Phapi::ClockMS()
{
    const uint32_t reading = platform::MicrosecondClock();
    if (reading < last_clock_reading)
        clock_offset_ms += MILLISECONDS_PER_CLOCK_WRAP;
    last_clock_reading = reading;
    return reading / 1000 + clock_offset_ms;
}

int SysEvtChk()
{
    return Firmware().SysEvtChk();
}

void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* message)
{
    if (LM_Phapi::m_flashapi_p != nullptr)
        LM_Phapi::Instance();
    LM_Phapi::ExceptionThrow(code, line, file, message);

    // Callers have no way on after an error. Only a call before the create request comes here.
    std::abort();
}

void Post2EvtLog(const char* text)
{
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        if (end == rest.npos)
            end = std::min(rest.find('\r'), rest.size());

        // A carriage return before the line feed belongs to the separator.
        const std::string_view line = rest.substr(0, end);
        PostInPieces(line.substr(0, line.find_last_not_of('\r') + 1));
        rest.remove_prefix(std::min(rest.find_first_not_of("\r\n", end), rest.size()));
    }
}

int fc_printf(const char* format, ...)
{
    static char text[1000];

    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);

    if (LM_Phapi::m_initialized && theLM_Phapi.m_DebugMsgEnabled)
        Post2EvtLog(text);
    else
        dbgwrite(text, std::clamp(length, 0, static_cast<int>(sizeof text) - 1));
    return length;
}
