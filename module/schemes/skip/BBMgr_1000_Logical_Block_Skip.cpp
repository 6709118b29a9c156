// For targets that divide the part into zones of 1024 blocks, so that a bad block shifts the blocks
// of its own zone only. Within a zone bad blocks are skipped, and there may be 22 of them.
//
//   zone    image blocks                 from device block
//   0       0 to 1000, one more!         0
//   z       1000z + 1 to 1000z + 1000    1024z
//
// Setting: "Bad Block Marker Offset" = 1 reads the factory mark at spare word 53.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SkipScheme.h"
#include "platform/console.h"

class BBMgr_1000_Logical_Block_Skip final : public SkipScheme {
public:
    explicit BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& params)
        : SkipScheme(params), m_ZoneCount(m_dev_blocks / ZONE_BLOCKS)
    {
        MoveMarkOnRequest(MOVED_MARK_OFFSET);
    }
    ~BBMgr_1000_Logical_Block_Skip() override
    {
        dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
    }

    void Initialize() override
    {
        Require(m_ZoneCount != 0,
                "Device does not contain the correct number of blocks for this method");
        SkipScheme::Initialize();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        const uint32_t zone = block == 0 ? 0 : (block - 1) / ZONE_IMAGE_BLOCKS;
        BlockNumTranslate_Skip(block + ReserveBelow(zone), phys, zone * ZONE_BLOCKS);
    }

    uint32_t NumBlocksProgGet() override
    {
        return std::min(m_img_blocks, m_dev_blocks - ReserveBelow(m_ZoneCount));
    }

    bool BadBlocksReadNotify() override
    {
        if (SkipScheme::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS)
            CheckZones(socket);
        return NoSocketLeft();
    }

private:
    static constexpr uint32_t ZONE_BLOCKS = 1024;
    static constexpr uint32_t ZONE_IMAGE_BLOCKS = 1000;
    static constexpr uint32_t ZONE_BAD_MAX = 22;
    static constexpr uint32_t MOVED_MARK_OFFSET = 53;

    // The blocks of the earlier zones that have no image block.
    static constexpr uint32_t ReserveBelow(uint32_t zone)
    {
        return zone == 0 ? 0 : zone * (ZONE_BLOCKS - ZONE_IMAGE_BLOCKS) - 1;
    }

    void CheckZones(uint32_t socket)
    {
        for (uint32_t zone = 0; zone < m_ZoneCount; ++zone) {
            const uint32_t first = zone * ZONE_BLOCKS;
            const uint32_t bad = CountBadBlocks(socket, first, first + ZONE_BLOCKS - 1);
            if (bad > ZONE_BAD_MAX) {
                FailSocket(socket, Text("Too many bad blocks in DUT%d (Zone %d: %d blks)",
                                        socket + 1, zone, bad));
                return;
            }
        }
    }

    const uint32_t m_ZoneCount;
};

REGISTER_BB_SCHEME(21, "1000 Logical Block Skip", "BBMgr_1000_Logical_Block_Skip",
                   BBMgr_1000_Logical_Block_Skip);
