// A TI boot device: the X-Loader, a second boot image, and a FlashFX Pro 3.0 file system.
//
//   from block 0                                          whatever lies before image 1
//   "TI Parition: 1st Image Start Block" (0)              image 1; the key is spelt so
//   "TI Partition: 1st Image Code Size (blocks)" (52)     padding follows, up to
//   "TI Partition: 2nd Image Start Block" (53)            image 2
//   "TI Partition: 2nd Image Code Size (blocks)" (56)     padding follows, up to
//   "TI Partition: FS Image Start Block" (165)            the layout of SequentialBmpScheme.h
//
// The boot images skip bad blocks, into their padding. The file system's reserve is as large as the
// device's bad-block limit. Its driver counts blocks from the start of its partition, and expects
// the header to name 24 in 1024 of them as reserved, whatever was really kept free.
#include "module/bbm/BlockMap.h"
#include "module/bbm/Registration.h"
#include "module/schemes/ffs/ReservedArea.h"
#include "module/schemes/ffs/SequentialBmpScheme.h"
#include "platform/console.h"

namespace {

constexpr const char* OUT_OF_ORDER = "Image 1 followed by 2 then File System";
constexpr uint32_t PADDING_HOME = 0; // padding is never programmed

class BBMgr_TI_XL_FFX3 final : public SequentialBmpScheme {
public:
    using SequentialBmpScheme::SequentialBmpScheme;

    ~BBMgr_TI_XL_FFX3() override { dbgprintf("BBMgr_TI_XL_FFX3: dtor\n"); }

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        ReadPartitions();
        m_Img1Padding = PaddingBetween(m_Img1StartBlock, m_Img1Blocks, m_Img2StartBlock);
        m_Img2Padding = PaddingBetween(m_Img2StartBlock, m_Img2Blocks, m_FSStartBlock);
        m_BlockMap = BlockMap(*this);
        SetUpAreas();
        Require(m_FSStartBlock <= m_UBABlocks, OUT_OF_ORDER);

        Deselect(m_Img1StartBlock + m_Img1Blocks, m_Img1Padding);
        Deselect(m_Img2StartBlock + m_Img2Blocks, m_Img2Padding);
        SelectBmpBlocks();
    }

    int HasSpecialBBmark() override { return 0; }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS)
            MapBlocks(socket);
        return NoSocketLeft() || BMPBufferGenerate();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        if (block < m_FSStartBlock)
            m_BlockMap.Translate(block, phys);
        else
            SequentialBmpScheme::BlockNumTranslate(block, phys);
    }

private:
    void ReadPartitions()
    {
        m_Img1StartBlock = Setting("TI Parition: 1st Image Start Block", m_Img1StartBlock);
        m_Img1Blocks = Setting("TI Partition: 1st Image Code Size (blocks)", m_Img1Blocks);
        m_Img2StartBlock = Setting("TI Partition: 2nd Image Start Block", m_Img2StartBlock);
        m_Img2Blocks = Setting("TI Partition: 2nd Image Code Size (blocks)", m_Img2Blocks);
        m_FSStartBlock = Setting("TI Partition: FS Image Start Block", m_FSStartBlock);
        Log("1st ptn, start at blk #%d, total #%d blks\n", m_Img1StartBlock, m_Img1Blocks);
        Log("2nd ptn, start at blk #%d, total #%d blks\n", m_Img2StartBlock, m_Img2Blocks);
        Log("FFX ptn, start at blk #%d\n", m_FSStartBlock);
    }

    uint32_t PaddingBetween(uint32_t start, uint32_t blocks, uint32_t next_start) const
    {
        Require(start < next_start && blocks <= next_start - start, OUT_OF_ORDER);
        return next_start - start - blocks;
    }

    // The padding is also charged for a bad block at the next partition's start, which is not in
    // the image's way, and not for one at its own, which is. So the mapping is checked as well.
    void MapBlocks(uint32_t socket)
    {
        m_BlockMap.Fill(socket, PADDING_HOME);
        const bool front_fits = MapRegion(socket, 0, m_Img1StartBlock, m_Img1StartBlock);
        const bool first_fits = MapRegion(socket, m_Img1StartBlock, m_Img1Blocks, m_Img2StartBlock);
        const bool second_fits = MapRegion(socket, m_Img2StartBlock, m_Img2Blocks, m_FSStartBlock);

        if (!front_fits || !first_fits ||
            CountBadBlocks(socket, 0, m_Img2StartBlock) > m_Img1Padding) {
            FailSocket(
                socket,
                Text(
                    "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n",
                    m_Img1Padding, Shown(socket)));
        } else if (!second_fits ||
                   CountBadBlocks(socket, m_Img2StartBlock + 1, m_FSStartBlock) > m_Img2Padding) {
            FailSocket(
                socket,
                Text(
                    "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n",
                    m_Img2Padding, Shown(socket)));
        }
    }

    // True when what is programmed of the region stays below the next one.
    bool MapRegion(uint32_t socket, uint32_t start, uint32_t blocks, uint32_t next_start)
    {
        m_BlockMap.SetSkipping(socket, start, blocks, start);
        for (uint32_t block = start; block < start + blocks; ++block) {
            if (m_BlockMap.Get(socket, block) >= next_start && WillProgram(block))
                return false;
        }
        return true;
    }

    uint32_t FirstManagedBlock() const override { return m_FSStartBlock; }

    uint32_t ReplacementEntry(uint32_t bad_block) const override
    {
        return InsertParityBit<31>(bad_block - m_FSStartBlock);
    }

    // This driver wants the block size as the low 16 bits of its bus words: 0 for 128 K.
    BmpHeader HeaderValues() const override
    {
        const uint32_t blocks = m_dev_blocks - m_FSStartBlock;
        const uint32_t reserved = BmpUsualReserve(blocks);
        return {.rba_start = blocks - reserved,
                .block_size = static_cast<uint16_t>(m_mainarea_sz_words * m_pages_per_blk),
                .rba_blocks = static_cast<uint16_t>(reserved)};
    }

    uint32_t m_Img1StartBlock = 0;
    uint32_t m_Img1Blocks = 52;
    uint32_t m_Img2StartBlock = 53;
    uint32_t m_Img2Blocks = 56;
    uint32_t m_FSStartBlock = 165;
    uint32_t m_Img1Padding = 0;
    uint32_t m_Img2Padding = 0;
    BlockMap m_BlockMap; // of the blocks before the file system
};

} // namespace

REGISTER_BB_SCHEME(141, "TI X-Loader and FFX3.0", "BBMgr_TI_XL_FFX3", BBMgr_TI_XL_FFX3);
