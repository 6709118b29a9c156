// Skips bad blocks, for targets that read the resulting map from block 0. It replaces the image's
// block 0.
//
// Entry j is the device block of image block j, 16 bits big-endian. The entries run on through the
// main areas from page 0; all else is FF. The map is shorter than the image by one entry for each
// bad block, although the blocks at its end are programmed.
//
// Setting: "Special partition end block", the first block that is not programmed. The target keeps
// it in 16 bits: any block number from the device's count to 0xFFFF leaves every block in, and a
// larger value is refused rather than cut to 16 bits, which would leave out nearly the whole image.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/BlockMap.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "platform/console.h"

#include <algorithm>

class BBMgr_Skip_BBT final : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Skip_BBT() override { dbgprintf("BBMgr_Skip_BBT: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        m_map_entries = SureBlocks();
        const uint32_t end = Setting("Special partition end block", m_dev_blocks);
        Require(end <= UINT16_MAX, "the value of 'Special partition end block' is over range!");
        Deselect(end, m_dev_blocks);
        Select(MAP_BLOCK);
        CommitSelection();
        m_block_map = BlockMap(*this);
        m_table_page = SocketPages(*this);
    }

    bool BadBlocksReadNotify() override
    {
        const bool none_left = BBMgr_Skip::BadBlocksReadNotify();
        for (const uint32_t socket : SOCKETS)
            m_block_map.SetSkipping(socket, 0, m_map_entries, 0);
        return none_left;
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BBMgr_Skip::PageDataGet(block, page, mode, data, window);
        if (block != MAP_BLOCK)
            return;
        for (const uint32_t socket : SOCKETS)
            BuildMapPage(socket, page);
        m_table_page.HandOut(mode, data);
    }

private:
    static constexpr uint32_t MAP_BLOCK = 0;
    static constexpr uint32_t ENTRY_BYTES = 2;

    void BuildMapPage(uint32_t socket, uint32_t page)
    {
        const Bytes bytes = m_table_page.Fresh(socket);
        const uint32_t written = m_map_entries - std::min(m_bb_listed[socket], m_map_entries);
        const uint32_t per_page = MainBytes() / ENTRY_BYTES;
        const uint32_t first = page * per_page;
        for (uint32_t entry = first; entry < std::min(first + per_page, written); ++entry)
            PutBe16(bytes, (entry - first) * ENTRY_BYTES, m_block_map.Get(socket, entry));
    }

    uint32_t m_map_entries = 0;
    BlockMap m_block_map;
    SocketPages m_table_page;
};

REGISTER_BB_SCHEME(247, "Skip BBT", "BBMgr_Skip_BBT", BBMgr_Skip_BBT);
