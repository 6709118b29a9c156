// The core of the two "multi bad block" schemes. The first partitions hold redundant boot copies at
// fixed blocks: they are programmed one to one, and what is meant for a bad block is dropped. The
// others skip their bad blocks within a reserve.
//
// Settings: "ALG_MBBS: Partition n Start", "... Length" and "... Size" for n = 0 to 15; a partition
// that lacks one is unused. "ALG_MBBS: BBS g partition" names one-to-one group g's last partition.
#pragma once

#include "module/bbm/BBMgr_Qualcomm.h"
#include "module/bbm/PartitionTable.h"

class MbbsScheme : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        m_dwBlockMap.Translate(block, phys);
    }
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    int BBMDisturbBlankCheck() override { return 1; }

    // The image, but for the sockets on which the block has no place.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

protected:
    // How a one-to-one partition is cut into units, and what the target needs of them.
    struct Units {
        enum NEED_E {
            ONE_WHOLE_UNIT,    // a unit with a bad block is left out whole
            ONE_BLOCK_IN_EACH, // a unit's blocks are copies of each other
        };
        uint32_t blocks = 1;
        NEED_E need = ONE_WHOLE_UNIT;
    };

    // Both raise 553 for what cannot give a sound job.
    void ReadPartitions();
    uint32_t ReadLastPartition(uint32_t group);

    // Each fails a socket with too few good blocks. `last` is inclusive.
    void MapOneToOne(uint32_t socket, uint32_t first, uint32_t last, Units units);
    void MapSkippingFrom(uint32_t socket, uint32_t first);

    PartitionTable m_partitions;
    BlockMap m_dwBlockMap;

private:
    Partition ReadPartition(uint32_t index) const;
    bool MapUnits(uint32_t socket, const Partition& partition, Units units);
};
