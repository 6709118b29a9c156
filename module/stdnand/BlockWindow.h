// An image window of one block that the algorithm makes itself, to ask the scheme about a block
// for which the firmware has handed over no window.
#pragma once

#include "module/frame/FirmwareBuffer.h"
#include "module/include/DeviceRecords.h"

class BlockWindow {
public:
    explicit BlockWindow(FirmwareBuffer<uint8_t> buffer) : m_buffer(std::move(buffer)) {}

    const FirmwareBuffer<uint8_t>& Buffer() const { return m_buffer; }

    // The window in which the buffer stands for this block of the image.
    ImagePageInfo At(uint32_t block) const
    {
        const uint64_t offset = uint64_t{block} * m_buffer.size();
        return {.beg_data_p = m_buffer.begin(),
                .end_data_p = m_buffer.end() - 1,
                .beg_offset = static_cast<uint32_t>(offset),
                .beg_block = block,
                .num_blocks = 1,
                .beg_offset_hi = static_cast<uint32_t>(offset >> 32)};
    }

private:
    FirmwareBuffer<uint8_t> m_buffer;
};
