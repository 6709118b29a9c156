// Image block n goes to device block n, and is dropped on a part where that block is bad. Block 0
// is never dropped. No number of bad blocks fails a part.
#include "module/bbm/BBMgr_None.h"
#include "module/bbm/Registration.h"
#include "module/frame/FirmwareBuffer.h"
#include "platform/console.h"

#include <numeric>

namespace {

// What a bad block is mapped to.
constexpr uint32_t DROPPED = 0;

class BBMgr_None_IgnoreBB final : public BBMgr_None {
public:
    using BBMgr_None::BBMgr_None;

    void Initialize() override
    {
        BBMgr_None::Initialize();
        for (auto& map : m_maps) {
            map = FirmwareBuffer<uint32_t>(*m_flashapi_p, m_dev_blocks);
            if (!map)
                m_flashapi_p->ExceptionThrow(ALG_ERROR_SETUP, __LINE__, m_file_name,
                                             "Out of memory");
        }
    }

    void NewDevicesNotify() override
    {
        BBMgr_None::NewDevicesNotify();
        for (auto& map : m_maps)
            std::iota(map.begin(), map.end(), 0);
    }

    // From the reports, not from the lists: those hold only the first bad blocks of a poor part.
    int ReportBadBlock(uint16_t sockets, uint32_t block) override
    {
        const int result = BBMgr_None::ReportBadBlock(sockets, block);
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
            if ((sockets >> socket) & 1 && block < m_dev_blocks)
                m_maps[socket][block] = DROPPED;
        }
        return result;
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
            phys[socket] = block < m_dev_blocks ? m_maps[socket][block] : NO_BLOCK;
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BBMgr_None::PageDataGet(block, page, mode, data, window);
        if (block == 0 || block >= m_dev_blocks)
            return;
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
            if (m_maps[socket][block] != DROPPED)
                continue;
            mode = DATA_MODE_SET;
            data[socket] = nullptr;
            if (page == 0)
                dbgprintf("   Drop Block %d, Skt %d\n", block, SocketNumChange(socket + 1));
        }
    }

private:
    FirmwareBuffer<uint32_t> m_maps[MAX_SOCKET_NUM];
};

} // namespace

REGISTER_BB_SCHEME(273, "None_IgnoreBB", "BBMgr_None_IgnoreBB", BBMgr_None_IgnoreBB);
