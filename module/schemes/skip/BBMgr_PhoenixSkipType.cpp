// Two fixed partitions that skip their own bad blocks. The boot ROM looks for image blocks 0 to 3
// in device blocks 0 to 7; the file system follows in the image, and starts at device block 8.
//
//   "Phoenix FileSystem Partition Length"  its blocks; by default all that are sure to fit
//
// The scheme selects exactly these blocks, whatever the job has selected.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/BlockMap.h"
#include "module/bbm/Registration.h"
#include "module/frame/BuildTime.h"
#include "platform/console.h"

#include <algorithm>

class BBMgr_PhoenixSkipType final : public BBMgr_Skip {
public:
    explicit BBMgr_PhoenixSkipType(const BB_SCHEME_PARAMS& params) : BBMgr_Skip(params)
    {
        dbgprintf("BBMgr_PhoenixSkipType: construct\n");
    }
    ~BBMgr_PhoenixSkipType() override { dbgprintf("BBMgr_PhoenixSkipType: dtor\n"); }

    void Initialize() override
    {
        dbgprintf("*******StdNand was built at %s*******************\n", BUILD_TIME);
        BBMgr_Skip::Initialize();

        const uint32_t length =
            Setting("Phoenix FileSystem Partition Length", SureBlocks() - FILE_SYSTEM_START);
        Require(uint64_t{FILE_SYSTEM_START} + length <= m_dev_blocks,
                "Partition length exceeds partition size.");
        m_file_system_max_bad = std::min(m_blk_bad_max, m_dev_blocks - FILE_SYSTEM_START - length);

        const uint32_t used = BOOT_BLOCKS + length;
        Select(0, used);
        Deselect(used, m_dev_blocks - used);
        CommitSelection();
        m_dwBlockMap = BlockMap(*this);

        if (IsWideBus())
            Log("Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under 16bit mode.\n");
    }

    bool BadBlocksReadNotify() override
    {
        if (BBMgr_Skip::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS) {
            CheckBudget(socket, 0, 0, FILE_SYSTEM_START - 1, FILE_SYSTEM_START - BOOT_BLOCKS);
            CheckBudget(socket, 1, FILE_SYSTEM_START, m_dev_blocks - 1, m_file_system_max_bad);
            m_dwBlockMap.SetSkipping(socket, 0, BOOT_BLOCKS, 0);
            m_dwBlockMap.SetSkipping(socket, BOOT_BLOCKS, m_dev_blocks - BOOT_BLOCKS,
                                     FILE_SYSTEM_START);
        }
        return false;
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        m_dwBlockMap.Translate(block, phys);
    }

    uint32_t NumBlocksProgGet() override { return CommonBlocks(); }

private:
    static constexpr uint32_t BOOT_BLOCKS = 4;
    static constexpr uint32_t FILE_SYSTEM_START = 8;

    void CheckBudget(uint32_t socket, uint32_t partition, uint32_t first, uint32_t last,
                     uint32_t max_bad)
    {
        if (CountBadBlocks(socket, first, last) > max_bad)
            FailSocket(socket, Text("Not enough blocks in partition %d on skt %d \n", partition,
                                    Shown(socket)));
    }

    uint32_t m_file_system_max_bad = 0;
    BlockMap m_dwBlockMap;
};

REGISTER_BB_SCHEME(203, "Mixed style Multiple Partition", "BBMgr_PhoenixSkipType",
                   BBMgr_PhoenixSkipType);
