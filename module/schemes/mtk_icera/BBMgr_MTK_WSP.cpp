// For WSP targets, whose driver replaces bad blocks from a pool. The image covers the whole part:
//
//   user area      each block stays in place, or takes the next good block of the pool
//   pool           "Bad Block Table Size" blocks, never programmed from the image
//   table blocks   the last two of the image, which go to the two highest good blocks
//
// Both table blocks are the image's, with these little-endian fields:
//   page 0         bytes 12 and 13: the pool block after the last one taken, good or not
//   page 3         "Bit Mask Table Size" bytes: a bit for each user block, 0 for a bad one
//   from page 4    "Bad Block Table Size" 16-bit entries: the bad user blocks, then 0xFFFF
// The n-th block listed has the n-th good block of the pool. On large pages, these pages get a
// Hamming code for each 256 bytes.
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/HammingCodes.h"
#include "platform/console.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t TABLE_BLOCKS = 2;
constexpr uint32_t HEADER_PAGE = 0;
constexpr uint32_t BIT_MASK_PAGE = 3;
constexpr uint32_t FIRST_TABLE_PAGE = 4;
constexpr uint32_t NEXT_FREE_AT = 12;
constexpr uint32_t ENTRY_BYTES = 2;

// The codes of a sector's two halves fill the second half of its spare bytes.
void UpdateECCLargeBlk(ConstBytes main, Bytes spare)
{
    constexpr size_t CODED_HALVES = 8;
    constexpr size_t FIRST_CODE_AT = 8;
    for (size_t half = 0; half < CODED_HALVES; ++half) {
        const ConstBytes data =
            ConstSlice(main, half * ecc::HALF_SECTOR_BYTES, ecc::HALF_SECTOR_BYTES);
        const auto code = ecc::OddEvenWords(data.data(), data.size());
        PutBytes(spare, half / 2 * SECTOR_SPARE_BYTES + FIRST_CODE_AT + half % 2 * code.size(),
                 code);
    }
}

} // namespace

class BBMgr_MTK_WSP final : public BadBlockMgr {
public:
    explicit BBMgr_MTK_WSP(const BB_SCHEME_PARAMS& params) : BadBlockMgr(params)
    {
        dbgprintf("BBMgr_MTK_WSP::ctor\n");
    }
    ~BBMgr_MTK_WSP() override { dbgprintf("BBMgr_MTK_WSP: dtor\n"); }

    void Initialize() override
    {
        m_usBBTSize = RequiredSetting("Bad Block Table Size");
        m_usBitMaskSize = RequiredSetting("Bit Mask Table Size");
        dbgprintf("m_usBBTSize = %d\n", m_usBBTSize);
        dbgprintf("m_usBitMaskSize = %d\n", m_usBitMaskSize);

        Require(m_img_blocks <= m_dev_blocks, IMAGE_EXCEEDS_DEVICE);
        Require(uint64_t{m_usBBTSize} + TABLE_BLOCKS < m_dev_blocks, UBA_STARTS_IN_RBA);
        Require(m_img_blocks == m_dev_blocks, "Image blks must cover the whole device");
        Require(m_usBitMaskSize <= MainBytes(), "Bit Mask Table Size exceeds page size.");
        m_rba_start = m_dev_blocks - TABLE_BLOCKS - m_usBBTSize;

        m_blk_bad_max = m_usBBTSize; // the base sizes its lists by it
        BadBlockMgr::Initialize();
        m_page_buf = SocketPages(*this);

        Deselect(m_rba_start, m_usBBTSize);
        Select(FirstTableBlock(), TABLE_BLOCKS);
        CommitSelection();
    }

    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return m_dev_blocks; }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS) {
            CalculateReplacementBlks(socket);
            CheckTablesSuffice(socket);
        }
        return NoSocketLeft();
    }

    // Only a read asks for the pool's blocks, and gets them as they lie.
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        RequireInRange(block < m_dev_blocks);
        if (block < FirstTableBlock())
            return TranslateByReplacement(block, phys);
        for (const uint32_t socket : SOCKETS)
            phys[socket] = m_table_blk[socket][m_dev_blocks - 1 - block];
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        RequireInRange(block < m_dev_blocks && page < PagesPerBlock());
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        if (block < FirstTableBlock() || !IsGenerated(page))
            return;

        if (page == BIT_MASK_PAGE)
            dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", block, page);
        else if (page >= FIRST_TABLE_PAGE)
            dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", block, page);
        for (const uint32_t socket : SOCKETS)
            MakePage(socket, page, {data[0], PageBytes()});
        m_page_buf.HandOut(mode, data);
    }

private:
    uint32_t FirstTableBlock() const { return m_dev_blocks - TABLE_BLOCKS; }
    uint32_t EntriesPerPage() const { return MainBytes() / ENTRY_BYTES; }
    uint32_t BitMaskBlocks() const { return m_usBitMaskSize * CHAR_BIT; }

    std::span<BadBlkTable> BadUserBlocks(uint32_t socket) const
    {
        return BadBlocks(socket).first(CountBadBlocks(socket, 0, m_rba_start - 1));
    }

    void CalculateReplacementBlks(uint32_t socket)
    {
        m_table_blk[socket][0] = GoodBlockBelow(socket, m_dev_blocks);
        m_table_blk[socket][1] = GoodBlockBelow(socket, m_table_blk[socket][0]);

        for (BadBlkTable& entry : BadBlocks(socket))
            entry.replace_block = entry.bad_block;
        uint32_t candidate = m_rba_start;
        for (BadBlkTable& entry : BadUserBlocks(socket)) {
            entry.replace_block = SkipBadBlocks(socket, candidate, candidate);
            candidate = entry.replace_block + 1;
        }
        m_next_free[socket] = candidate;
    }

    // Unlike most, these lines count the sockets from index 0 upward.
    void CheckTablesSuffice(uint32_t socket)
    {
        if (m_next_free[socket] > m_table_blk[socket][1])
            FailSocket(socket, Text("Bad block Table overflow : %d bad blocks on DUT%d \n",
                                    m_bb_listed[socket], socket + 1));
        else if (CountBadBlocks(socket, BitMaskBlocks(), m_rba_start - 1) != 0)
            FailOnce(socket, Text("Bad block beyond the Bit Mask Table on DUT%d \n", socket + 1));
    }

    bool IsGenerated(uint32_t page) const
    {
        if (page < FIRST_TABLE_PAGE)
            return page == HEADER_PAGE || page == BIT_MASK_PAGE;
        return (page - FIRST_TABLE_PAGE) * EntriesPerPage() < m_usBBTSize;
    }

    void MakePage(uint32_t socket, uint32_t page, ConstBytes image_page) const
    {
        const Bytes buffer = m_page_buf.Page(socket);
        PutBytes(buffer, 0, image_page);
        SwapIfWideBus(buffer);
        if (page == HEADER_PAGE)
            PutLe16(buffer, NEXT_FREE_AT, m_next_free[socket]);
        else if (page == BIT_MASK_PAGE)
            PutBitMask(socket, buffer.first(m_usBitMaskSize));
        else
            PutTableEntries(socket, (page - FIRST_TABLE_PAGE) * EntriesPerPage(), buffer);

        if (m_mainarea_sz_words > SMALL_PAGE_WORDS)
            UpdateECCLargeBlk(buffer.first(MainBytes()), buffer.subspan(MainBytes()));
        SwapIfWideBus(buffer);
    }

    void PutBitMask(uint32_t socket, Bytes mask) const
    {
        FillBytes(mask);
        for (const BadBlkTable& entry : BadUserBlocks(socket)) {
            if (entry.bad_block < BitMaskBlocks())
                mask[entry.bad_block / CHAR_BIT] &= ~(1 << entry.bad_block % CHAR_BIT);
        }
    }

    void PutTableEntries(uint32_t socket, uint32_t first, Bytes page) const
    {
        const auto listed = BadUserBlocks(socket);
        const uint32_t end = std::min(m_usBBTSize, first + EntriesPerPage());
        for (uint32_t i = first; i < end; ++i)
            PutLe16(page, (i - first) * ENTRY_BYTES,
                    i < listed.size() ? listed[i].bad_block : NO_BLOCK);
    }

    uint32_t m_usBBTSize = 0;
    uint32_t m_usBitMaskSize = 0;
    uint32_t m_rba_start = 0; // the pool's first block, and the end of the user area
    uint32_t m_next_free[MAX_SOCKET_NUM] = {};
    uint32_t m_table_blk[MAX_SOCKET_NUM][TABLE_BLOCKS] = {}; // the higher one first
    SocketPages m_page_buf;
};

REGISTER_BB_SCHEME(148, "WSP NAND Training", "BBMgr_MTK_WSP", BBMgr_MTK_WSP);
