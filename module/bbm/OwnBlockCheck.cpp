// The own-block check: on each socket, every block that carries data must have a good device block
// to itself.
//
// It looks at the blocks selected for programming. The translation alone clears nearly all of
// them. Only a block that shares its device block, or has none, is fetched from the image and put
// through the scheme's PageDataGet, to see whether anything but erased bytes would be written: so
// blank padding may be parked anywhere, and generated pages count like the image's.
#include "module/bbm/BadBlockMgr.h"

#include <algorithm>

namespace {

constexpr uint8_t Bit(uint32_t socket)
{
    return static_cast<uint8_t>(1 << socket);
}

class OwnBlockCheck {
public:
    OwnBlockCheck(BadBlockMgr& scheme, std::span<const bool> selected, FailReport report)
        : m_scheme(scheme), m_selected(selected), m_report(report),
          m_device(scheme.Allocate<DeviceBlock>(scheme.DeviceBlocks()))
    {}

    void Run()
    {
        for (const uint32_t socket : SchemeKit::SOCKETS) {
            if (m_scheme.IsActive(socket) && !m_scheme.HasFailed(socket))
                m_sockets |= Bit(socket);
            for (const BadBlockMgr::BadBlkTable& entry : m_scheme.BadBlocks(socket)) {
                if (entry.bad_block < m_device.size())
                    m_device[entry.bad_block].bad |= Bit(socket);
            }
        }
        ForEachSelectedBlock(&OwnBlockCheck::Claim);
        ForEachSelectedBlock(&OwnBlockCheck::Judge);
    }

private:
    // Socket masks.
    struct DeviceBlock {
        uint8_t bad = 0;
        uint8_t claimed = 0;
        uint8_t shared = 0;
        uint8_t holds_data = 0; // kept for shared blocks only
    };

    using Step = void (OwnBlockCheck::*)(uint32_t block, const uint32_t phys[MAX_SOCKET_NUM]);

    void ForEachSelectedBlock(Step step)
    {
        for (uint32_t block = 0; block < m_selected.size() && m_sockets != 0; ++block) {
            if (!m_selected[block])
                continue;
            uint32_t phys[MAX_SOCKET_NUM] = {block, block, block, block};
            m_scheme.BlockNumTranslate(block, phys);
            (this->*step)(block, phys);
        }
    }

    bool IsUsable(uint32_t socket, uint32_t phys) const
    {
        return phys < m_device.size() && !(m_device[phys].bad & Bit(socket));
    }

    void Claim(uint32_t, const uint32_t phys[MAX_SOCKET_NUM])
    {
        for (const uint32_t socket : SchemeKit::SOCKETS) {
            if (!IsUsable(socket, phys[socket]))
                continue;
            DeviceBlock& home = m_device[phys[socket]];
            home.shared |= home.claimed & Bit(socket);
            home.claimed |= Bit(socket);
        }
    }

    void Judge(uint32_t block, const uint32_t phys[MAX_SOCKET_NUM])
    {
        uint8_t suspects = 0;
        for (const uint32_t socket : SchemeKit::SOCKETS) {
            if (!IsUsable(socket, phys[socket]) || m_device[phys[socket]].shared & Bit(socket))
                suspects |= m_sockets & Bit(socket);
        }
        if (suspects == 0)
            return;

        const uint8_t with_data = SocketsWithData(block, suspects);
        for (const uint32_t socket : SchemeKit::SOCKETS) {
            if (with_data & Bit(socket))
                PlaceData(socket, block, phys[socket]);
        }
    }

    void PlaceData(uint32_t socket, uint32_t block, uint32_t phys)
    {
        const uint32_t shown = SchemeKit::Shown(socket);
        if (!IsUsable(socket, phys))
            Fail(socket, Text(NO_GOOD_BLOCK_LINE, block, shown));
        else if (m_device[phys].holds_data & Bit(socket))
            Fail(socket, Text("Image block %d would overwrite the data in block %d on Skt%d", block,
                              phys, shown));
        else
            m_device[phys].holds_data |= Bit(socket);
    }

    void Fail(uint32_t socket, const char* line)
    {
        m_scheme.FailSocket(socket, line, m_report);
        m_sockets &= ~Bit(socket);
    }

    // Those of `sockets` on which the block would get anything but erased bytes.
    uint8_t SocketsWithData(uint32_t block, uint8_t sockets)
    {
        ImagePageInfo window = FetchWindow(block);
        uint8_t blank = sockets;
        for (uint32_t page = 0; page < m_scheme.PagesPerBlock() && blank != 0; ++page) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
            uint8_t* data[MAX_SOCKET_NUM] = {};
            m_scheme.PageDataGet(block, page, mode, data, window);

            const size_t size = m_scheme.NumWordsProgPerPageGet(block, page) * m_scheme.WordBytes();
            const auto has_data = [&](const uint8_t* p) { return p && !IsBlank({p, size}); };
            if (mode == BadBlockMgr::DATA_MODE_GANG) {
                blank = has_data(data[0]) ? 0 : blank;
                continue;
            }
            for (const uint32_t socket : SchemeKit::SOCKETS) {
                if (blank & Bit(socket) && has_data(data[socket]))
                    blank &= ~Bit(socket);
            }
        }
        return sockets & ~blank;
    }

    ImagePageInfo FetchWindow(uint32_t block)
    {
        if (!m_image_block)
            m_image_block = m_scheme.Allocate<uint8_t>(m_scheme.BlockBytes());
        const uint64_t offset = m_scheme.ImageOffset(block);
        m_scheme.ReadImagePadded(offset, m_image_block);
        return {.beg_data_p = m_image_block.begin(),
                .end_data_p = m_image_block.end() - 1,
                .beg_offset = static_cast<uint32_t>(offset),
                .beg_block = block,
                .num_blocks = 1,
                .beg_offset_hi = static_cast<uint32_t>(offset >> 32)};
    }

    BadBlockMgr& m_scheme;
    std::span<const bool> m_selected;
    FailReport m_report;
    uint8_t m_sockets = 0; // those still to judge
    FirmwareBuffer<DeviceBlock> m_device;
    FirmwareBuffer<uint8_t> m_image_block;
};

} // namespace

void BadBlockMgr::CheckOwnBlocks(FailReport report)
{
    if (!m_checks_own_blocks || !IsProgramJob())
        return;
    if (!m_selected_blocks)
        m_selected_blocks = Allocate<bool>(m_img_blocks);

    // The algorithm deselects the blocks that it has pre-programmed, and selects them again only
    // after this check at the next power-up.
    const bool keep_earlier = GetNumBlocksPreProg() > 0;
    const uint32_t blocks = std::min(NumBlocksProgGet(), m_selected_blocks.size());
    for (uint32_t block = 0; block < blocks; ++block)
        m_selected_blocks[block] = IsSelected(block) || (keep_earlier && m_selected_blocks[block]);

    OwnBlockCheck(*this, m_selected_blocks.span().first(blocks), report).Run();
}
