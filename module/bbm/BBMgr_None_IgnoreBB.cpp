// Image block n goes to device block n, and is dropped on a part where that block is bad. Block 0
// is never dropped. No number of bad blocks fails a part.
#include "module/bbm/BBMgr_None.h"
#include "module/bbm/BlockMap.h"
#include "module/bbm/Registration.h"
#include "platform/console.h"

namespace {

// What a bad block is mapped to.
constexpr uint32_t DROPPED = 0;

class BBMgr_None_IgnoreBB final : public BBMgr_None {
public:
    using BBMgr_None::BBMgr_None;

    void Initialize() override
    {
        BBMgr_None::Initialize();
        m_map = BlockMap(*this);
    }

    void NewDevicesNotify() override
    {
        BBMgr_None::NewDevicesNotify();
        for (const uint32_t socket : SOCKETS)
            m_map.SetIdentity(socket);
    }

    // From the reports, not from the lists: those hold only the first bad blocks of a poor part.
    int ReportBadBlock(uint16_t sockets, uint32_t block) override
    {
        const int result = BBMgr_None::ReportBadBlock(sockets, block);
        for (const uint32_t socket : SOCKETS) {
            if ((sockets >> socket) & 1)
                m_map.Set(socket, block, DROPPED);
        }
        return result;
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        m_map.Translate(block, phys);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BBMgr_None::PageDataGet(block, page, mode, data, window);
        for (const uint32_t socket : SOCKETS) {
            if (block == 0 || m_map.Get(socket, block) != DROPPED)
                continue;
            LeaveOut(socket, mode, data);
            if (page == 0)
                dbgprintf("   Drop Block %d, Skt %d\n", block, Shown(socket));
        }
    }

private:
    BlockMap m_map;
};

} // namespace

REGISTER_BB_SCHEME(273, "None_IgnoreBB", "BBMgr_None_IgnoreBB", BBMgr_None_IgnoreBB);
