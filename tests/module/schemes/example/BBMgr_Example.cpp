// For a boot ROM that reads the image from the good blocks in order, and learns which blocks are
// bad from a list in the last page of block 0. The scheme of the documentation's example: it is
// registered in the tests only.
//
// Blocks: image block n in the n-th good block of each part.
// Setting: "Example limit", required: the most bad blocks that a part may have.
// The list's page, one for each part:
//
//   2k     the k-th bad block, 16 bits little-endian, ascending
//   then   FF to the end of the spare area
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/Fields.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"

class BBMgr_Example final : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override // once per object
    {
        BBMgr_Skip::Initialize();
        m_limit = RequiredSetting("Example limit");
        Require(m_limit <= MainBytes() / 2, "Example limit is over range!");
        m_table = SocketPages(*this);
    }

    bool BadBlocksReadNotify() override // after every scan: forget the parts before
    {
        if (BBMgr_Skip::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS) {
            const Bytes page = m_table.Fresh(socket);
            if (BadBlocks(socket).size() > m_limit) {
                FailSocket(socket, Text("Too many bad blocks on Skt%d", Shown(socket)));
                continue;
            }
            for (size_t at = 0; const BadBlkTable& entry : BadBlocks(socket))
                PutLe16(page, 2 * at++, entry.bad_block);
        }
        return NoSocketLeft();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block == 0 && page == PagesPerBlock() - 1)
            m_table.HandOut(mode, data);
        else
            BBMgr_Skip::PageDataGet(block, page, mode, data, window);
    }

private:
    uint32_t m_limit = 0;
    SocketPages m_table;
};

REGISTER_BB_SCHEME(900, "Example", "BBMgr_Example", BBMgr_Example);
