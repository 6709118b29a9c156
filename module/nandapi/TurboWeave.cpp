// The Turbo-Weave stream engine. It loads the image from the firmware's mass storage into the page
// RAM, a ring from which the sequencer works, so that the data never passes the processor.
#include "module/nandapi/NANDAPI.h"

#include "module/frame/LM_Phapi.h"
#include "module/frame/Text.h"
#include "module/nandapi/Registers.h"

#include <algorithm>

using namespace nandapi;
using namespace platform;

namespace {

constexpr uint32_t STREAM_BUSY_READS = 750'002;

// After a new block-RAM address the engine is watched for this many reads.
constexpr int IDLE_CHECKS = 10;
constexpr int ADDRESS_CHECKS = 10'000;
constexpr uint32_t ADDRESS_DONT_CARE = 0x7;

constexpr struct {
    uint32_t flag;
    SourceLine line;
} STREAM_ERRORS[] = {
    {MS_ERROR_A, FrozenLine(2615)}, {MS_ERROR_B, FrozenLine(2620)}, {MS_ERROR_C, FrozenLine(2625)}};

uint32_t PagesField(int pages)
{
    return (static_cast<uint32_t>(pages - 1) << MS_PAGES_SHIFT) & MS_PAGES;
}

} // namespace

bool NANDHardwareAPI::StreamIsBusy() const
{
    return (Read32(m_MS_CTRL_REG) & MS_BUSY) != 0;
}

void NANDHardwareAPI::SetStreamByteCount(uint32_t bytes)
{
    Write32(m_MS_COUNT_A_REG, bytes);
    Write32(m_MS_COUNT_B_REG, bytes);
}

void NANDHardwareAPI::SD_MassStorageWaitDone()
{
    for (uint32_t reads = 1; StreamIsBusy(); ++reads) {
        if (reads == STREAM_BUSY_READS)
            return Raise(ALG_ERROR_SETUP, FrozenLine(2608));
    }
    for (const auto& error : STREAM_ERRORS) {
        if ((Read32(m_MS_CTRL_REG) & error.flag) != 0)
            return Raise(ALG_ERROR_SETUP, error.line);
    }
}

void NANDHardwareAPI::SD_MassStorageLoad(int pages)
{
    if (StreamIsBusy())
        return Raise(ALG_ERROR_SETUP, FrozenLine(2571));
    Modify32(m_MS_CTRL_REG, MS_PAGES, PagesField(pages) | MS_LOAD);
}

void NANDHardwareAPI::SD_MassStorageLoad(bool buffer)
{
    Modify32(m_MS_CTRL_REG, MS_BUFFER, (buffer ? MS_BUFFER : 0) | MS_LOAD);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages)
{
    Modify32(m_MS_CTRL_REG, MS_PAGES, PagesField(pages));
}

void NANDHardwareAPI::TW_MassStorageSetAddrWrapMode(int on)
{
    Switch32(m_MS_CTRL_REG, MS_WRAP, on != 0);
}

int NANDHardwareAPI::TW_MassStorageGetCurrentBRAMBuffer() const
{
    return (Read32(m_MS_CTRL_REG) & MS_BUFFER) != 0;
}

void NANDHardwareAPI::TW_MassStorageSetBRAMAddr(uint32_t address)
{
    if (StreamIsBusy())
        return Raise(ALG_ERROR_SETUP, FrozenLine(2680), "SM_BUSY\n");
    const uint32_t doubled = 2 * address;
    Write32(m_MS_BRAM_ADDR_REG, doubled);

    for (int i = 0; i < IDLE_CHECKS; ++i) {
        if (StreamIsBusy())
            return Raise(ALG_ERROR_SETUP, FrozenLine(2693), Text("SM_BUSY: i=%03d\n", i));
    }
    for (int i = 0; i < ADDRESS_CHECKS; ++i) {
        if ((Read32(m_MS_BRAM_ADDR_REG) & ~ADDRESS_DONT_CARE) != doubled)
            return Raise(ALG_ERROR_SETUP, FrozenLine(2703), Text("i=%03d\n", i));
    }
}

void NANDHardwareAPI::TW_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t units, uint32_t bramByteAddr,
                                 bool firstMode, bool setCount, bool second)
{
    if ((Read32(m_SM_CTRL_REG) & SM_BUSY) != 0)
        return Raise(ALG_ERROR_ASSERT, FrozenLine(1863), "TW_StartOp: SM is busy!");
    if (setCount)
        SetStreamByteCount(units * UnitBytes());

    // The slot only chooses the address words here; the data may lie anywhere in the ring.
    Write32(m_SM_START_ADDR_REG, (second ? START_SECOND_SLOT : 0) | (units & START_LENGTH));
    Write32(m_TW_BRAM_ADDR_REG, bramByteAddr % TW_PAGE_RAM_SIZE / UnitBytes());

    if (op == AlgorithmTypes::PROGRAM)
        StartProgram();
    else if (op == AlgorithmTypes::VERIFY || op == AlgorithmTypes::BLANKCHECK)
        StartCompare(firstMode);
}

void NANDHardwareAPI::TW_CopyBRAMBuffer(uint8_t* dst, uint32_t nBytes, uint32_t byteAddr,
                                        bool setCount)
{
    if (nBytes % WORD_BYTES != 0)
        ExcErrorMsg(ALG_ERROR_ASSERT, FrozenLine(1931), SOURCE, "assert failed: (nBytes%4)==0");
    if (byteAddr % WORD_BYTES != 0)
        ExcErrorMsg(ALG_ERROR_ASSERT, FrozenLine(1932), SOURCE, "assert failed: (byte_addr%4)==0");
    if (setCount)
        SetStreamByteCount(nBytes);

    for (uint32_t at = byteAddr % TW_PAGE_RAM_SIZE; nBytes != 0; at = 0) {
        const uint32_t piece = std::min(nBytes, TW_PAGE_RAM_SIZE - at);
        ReadWords(MS_PAGE_RAM + at, dst, piece / WORD_BYTES);
        dst += piece;
        nBytes -= piece;
    }
}

void NANDHardwareAPI::TW_Reset()
{
    TW_MassStorageSetAddrWrapMode(0);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(TW_IDLE_PAGES);
}
