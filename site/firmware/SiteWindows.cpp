// The image goes to the module, and comes back from it, one window of blocks at a time.
#include "site/firmware/Site.h"

#include <algorithm>
#include <bit>

namespace site {
namespace {

constexpr uint32_t PAGING_MODE_MEMORY = 1;

bool AnySelected(Firmware& firmware, BlockRange blocks)
{
    for (uint32_t block = blocks.first; block <= blocks.last; ++block) {
        if (firmware.SectorEnableGet(SECTOR_PROGRAM, block))
            return true;
    }
    return false;
}

ImagePageInfo WindowOver(std::span<uint8_t> data, uint64_t offset, BlockRange blocks)
{
    return {
        .beg_data_p = &data.front(),
        .end_data_p = &data.back(),
        .beg_offset = static_cast<uint32_t>(offset),
        .beg_block = blocks.first,
        .num_blocks = blocks.last - blocks.first + 1,
        .beg_offset_hi = static_cast<uint32_t>(offset >> 32),
        .paging_mode = PAGING_MODE_MEMORY,
    };
}

// Tells the module which operation the firmware is at, for as long as it lives.
class CurrentOp {
public:
    CurrentOp(Firmware& firmware, int code) : m_firmware(firmware) { firmware.current_op = code; }
    ~CurrentOp() { m_firmware.current_op = Firmware::CURRENT_OP_OTHER; }

private:
    Firmware& m_firmware;
};

} // namespace

// The windows reach past the image's end, because schemes put their tables into the last blocks.
// One with nothing selected is left out, but not the first: that call has work of its own to do.
int Site::DeliverImage(Operation operation)
{
    const uint32_t count = firmware.Sectors().Count();
    int result = ALG_RESULT_OK;
    for (uint32_t first = 0; first < count; first += m_config.window_blocks) {
        const BlockRange blocks = {first, std::min(first + m_config.window_blocks, count) - 1};
        if (first == 0 || AnySelected(firmware, blocks))
            result = CallWithWindow(operation, blocks);
        if (result != ALG_RESULT_OK || firmware.sockets.Remaining() == 0)
            break;
    }
    return result;
}

// The module reads all of a window, so here the windows follow the job's selection.
int Site::CollectImage()
{
    m_read_back = SparseImage();
    m_cycle.read_source.reset();
    const uint32_t source = ChooseReadSocket();

    const Selection& selection = firmware.JobSelection();
    const uint32_t count = firmware.Sectors().Count();
    for (uint32_t block = 0; block < count; ++block) {
        if (!selection.Has(block))
            continue;
        const uint32_t first = block;
        const uint32_t end = std::min(first + m_config.window_blocks, count);
        while (block + 1 < end && selection.Has(block + 1))
            ++block;
        if (const int result = CallWithWindow(Operation::Read, {first, block}))
            return result;
    }
    if ((firmware.sockets.Remaining() >> source & 1) != 0)
        m_cycle.read_source = source;
    return ALG_RESULT_OK;
}

// The lowest number is the highest index. The choice holds for the whole read, which must not
// become a mixture of several parts.
uint32_t Site::ChooseReadSocket()
{
    const uint32_t socket = std::bit_width(firmware.sockets.Remaining() | 1u) - 1;
    fpga.RouteReadWindow(socket);
    return socket;
}

int Site::CallWithWindow(Operation operation, BlockRange blocks)
{
    if (m_config.on_progress)
        m_config.on_progress(operation, blocks.first);

    FlashAlg64& algorithm = Algorithm();
    const uint64_t offset = firmware.Sectors().Offset(blocks.first);
    m_window.resize(firmware.Sectors().Offset(blocks.last + 1) - offset);
    ImagePageInfo window = WindowOver(m_window, offset, blocks);
    if (operation == Operation::Read)
        return ReadInto(window, offset);

    // Also when streaming, for the schemes that look at the data.
    firmware.image->Read(offset, m_window);
    if (m_config.engine == Engine::Stream &&
        algorithm.IsSupported(AlgorithmTypes::ALG_SUPPORT_TW, nullptr))
        window.paging_mode = PAGING_MODE_TW_STREAM;

    if (operation == Operation::Program) {
        m_cycle.programmed = true;
        const CurrentOp op(firmware, CURRENT_OP_PROGRAM);
        return algorithm.Program(window);
    }
    const CurrentOp op(firmware,
                       m_cycle.programmed ? CURRENT_OP_PROGRAM_VERIFY : CURRENT_OP_VERIFY);
    return algorithm.Verify(window);
}

int Site::ReadInto(ImagePageInfo& window, uint64_t offset)
{
    std::fill(m_window.begin(), m_window.end(), BLANK_BYTE);
    const int result = Algorithm().Read(window);
    if (m_config.on_read)
        m_config.on_read(offset, m_window);
    else
        m_read_back.Write(offset, m_window);
    return result;
}

} // namespace site
