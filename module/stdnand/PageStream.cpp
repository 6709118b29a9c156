// The flow of the image stream through the FPGA's page RAM.
#include "module/stdnand/PageStream.h"

namespace {

constexpr uint32_t UNIT_BYTES = 512;

// Between passes the firmware loads the page RAM by itself, in two buffers of this size. So the
// first units of a pass are already there.
constexpr uint32_t BUFFER_BYTES = NANDHardwareAPI::TW_IDLE_PAGES * UNIT_BYTES;

constexpr uint32_t GetNum512bPages(uint32_t bytes)
{
    return (bytes + UNIT_BYTES - 1) / UNIT_BYTES;
}

} // namespace

PageStream::PageStream(NANDHardwareAPI& engine, uint32_t page_bytes, uint32_t pages_per_block)
    : m_engine(engine), m_page_bytes(page_bytes), m_pages_per_block(pages_per_block),
      m_offset(engine.TW_MassStorageGetCurrentBRAMBuffer() != 0 ? BUFFER_BYTES : 0),
      m_limit(m_offset + BUFFER_BYTES)
{
    m_engine.SD_MassStorageWaitDone();
    m_engine.TW_MassStorageSetAddrWrapMode(1);
    m_engine.TW_MassStorageSetBRAMAddr(m_limit);
}

void PageStream::Request()
{
    const uint32_t fill = m_offset + m_page_bytes;
    if (fill <= m_limit)
        return;

    const uint32_t units = GetNum512bPages(fill - m_limit);
    m_engine.SD_MassStorageWaitDone();
    m_engine.SD_MassStorageLoad(static_cast<int>(units));
    m_limit += units * UNIT_BYTES;
    m_units += units;
}

void PageStream::Advance()
{
    m_offset += m_page_bytes;
    if (++m_page < m_pages_per_block)
        Request();
}

void PageStream::CopyPage(uint8_t* to, bool counted) const
{
    m_engine.SD_MassStorageWaitDone();
    m_engine.TW_CopyBRAMBuffer(to, m_page_bytes, m_offset, counted);
}

bool PageStream::EndBlock()
{
    m_page = 0;
    return m_offset == m_limit;
}

uint64_t PageStream::Close()
{
    m_engine.SD_MassStorageWaitDone();
    m_engine.TW_MassStorageSetAddrWrapMode(0);
    m_engine.SD_MassStorageSetNumPages(NANDHardwareAPI::TW_IDLE_PAGES);
    m_engine.SM_ResetSwitchMask();
    return uint64_t{m_units} * UNIT_BYTES;
}
