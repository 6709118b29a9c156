// An ADI boot loader with a HiFFS file system behind it. With D device blocks, of which M may be
// bad, and V map blocks:
//
//   0 .. 7           the boot code, skipping bad blocks, and padding that is not programmed
//   8 .. D-M-V-1     the file system, block for block
//   D-M-V .. D-1     reserved: the map blocks from the bottom up, replacements from the top down
//
//   "HiFFS Version"        V; 0 counts as 2. Required
//   "BootCode SizeBlock"   blocks of boot code. Required
//
// Each map block has the whole map, a sector (HiffsMapSector.h) at the start of each of its first
// pages. Spare bytes 8 to 10 are that sector's Hamming code, and byte 14 is 0.
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/ffs/HiffsMapSector.h"
#include "module/schemes/ffs/ReservedArea.h"
#include "platform/console.h"

namespace {

constexpr uint32_t BOOT_PARTITION_BLOCKS = 8;
constexpr uint32_t USUAL_MAP_BLOCKS = 2;

constexpr size_t SECTOR_CODE_AT = 8;
// The driver guards spare bytes 2 to 7 with parities at 11 and 12, and with the number of their
// zero bits. They are erased here, and so are their parities.
constexpr size_t ZERO_BITS_AT = 14;

class BBMgr_ADI_HiFFS final : public BadBlockMgr {
public:
    explicit BBMgr_ADI_HiFFS(const BB_SCHEME_PARAMS& params) : BadBlockMgr(params)
    {
        dbgprintf("BBMgr_ADI_HiFFS::ctor\n");
    }

    ~BBMgr_ADI_HiFFS() override { dbgprintf("BBMgr_ADI_HiFFS: dtor\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgr_ADI_HiFFS::Initialize\n");
        BadBlockMgr::Initialize();
        const uint32_t version = RequiredSetting("HiFFS Version");
        MAP_TABLE_NUM_BLOCKS = version != 0 ? version : USUAL_MAP_BLOCKS;
        m_boot_code_blocks = RequiredSetting("BootCode SizeBlock");
        SetUpAreas();

        for (const uint32_t socket : SOCKETS) {
            m_map_entries[socket] = Allocate<uint32_t>(m_rba_blocks);
            m_map_blk[socket] = Allocate<uint32_t>(MAP_TABLE_NUM_BLOCKS, NO_BLOCK);
        }
        m_map_page = SocketPages(*this);
        m_ff_page = Allocate(PageBytes(), ERASED_BYTE);
        SelectBlocks();
    }

    uint32_t NumBlocksProgGet() override { return m_rba_start + MAP_TABLE_NUM_BLOCKS; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS)
            CheckBootPartition(socket);
        if (NoSocketLeft())
            return true;
        BMPBufferGenerate();
        return false;
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        for (const uint32_t socket : SOCKETS)
            phys[socket] = Translate(socket, block);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block < m_rba_start)
            return BadBlockMgr::PageDataGet(block, page, mode, data, window);

        const uint32_t copy = block - m_rba_start;
        Assert(copy < MAP_TABLE_NUM_BLOCKS,
               "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
        if (page >= PagesPerCopy())
            return HandOutToAll(m_ff_page.data(), mode, data);

        const uint32_t sequence = page + copy * PagesPerCopy();
        dbgprintf("map blk = %d, dwSequence = %d\n", block, sequence);
        for (const uint32_t socket : SOCKETS) {
            const Bytes map_page = m_map_page.Fresh(socket);
            WriteHiffsMapSector(map_page, sequence, page, m_map_entries[socket].span());
            SetSpareAreaValues(map_page);
            SwapUnlessFirmwareDoes(map_page);
        }
        m_map_page.HandOut(mode, data);
    }

private:
    uint32_t PagesPerCopy() const { return DivideRoundingUp(m_rba_blocks, HIFFS_SECTOR_ENTRIES); }

    uint32_t& EntryOf(uint32_t socket, uint32_t block) const
    {
        return m_map_entries[socket][block - m_rba_start];
    }

    void SetUpAreas()
    {
        Require(m_img_blocks <= m_dev_blocks, IMAGE_EXCEEDS_DEVICE);
        const uint64_t reserved = uint64_t{m_blk_bad_max} + MAP_TABLE_NUM_BLOCKS;
        Require(reserved + BOOT_PARTITION_BLOCKS <= m_dev_blocks && reserved <= m_img_blocks &&
                    reserved <= uint64_t{m_pages_per_blk} * HIFFS_SECTOR_ENTRIES,
                RBA_EXCEEDS_DEVICE);
        Require(m_boot_code_blocks <= BOOT_PARTITION_BLOCKS,
                "Boot code exceeds the boot partition.");

        // The map blocks have the same numbers in the image as on a flawless part.
        Require(m_img_blocks == m_dev_blocks, "Image blks differ from device blks",
                ALG_ERROR_INCOMPATIBLE);
        m_rba_blocks = static_cast<uint32_t>(reserved);
        m_rba_start = m_dev_blocks - m_rba_blocks;
    }

    void SelectBlocks() const
    {
        Deselect(m_boot_code_blocks, BOOT_PARTITION_BLOCKS - m_boot_code_blocks);
        CommitSelection();
        for (uint32_t block = m_rba_start; block < m_rba_start + MAP_TABLE_NUM_BLOCKS; ++block) {
            Select(block);
            Select(block, 1, SECTOR_ERASE);
            dbgprintf("%d block of Map Blocks sets enabled for program\n", block);
        }
        CommitSelection();
    }

    void CheckBootPartition(uint32_t socket)
    {
        const uint32_t padding = BOOT_PARTITION_BLOCKS - m_boot_code_blocks;
        if (CountBadBlocks(socket, 1, BOOT_PARTITION_BLOCKS - 1) <= padding)
            return;
        FailSocket(
            socket,
            Text(
                "There are too many bad blocks in boot partition on the device need:%d blocks of padding on DUT%d \n",
                padding, Shown(socket)));
    }

    void BMPBufferGenerate() const
    {
        dbgprintf("BBMgr_ADI_HiFFS::BMPBufferGenerate()\n");
        for (const uint32_t socket : SOCKETS) {
            m_map_entries[socket].Fill(HIFFS_ENTRY_FREE);
            PlaceMapBlocks(socket);
            PlaceReplacements(socket);
        }
    }

    // No more than M blocks are listed, so the reserve has room.
    void PlaceMapBlocks(uint32_t socket) const
    {
        uint32_t block = m_rba_start;
        for (uint32_t& map_block : m_map_blk[socket]) {
            for (; IsListedBad(socket, block); ++block)
                EntryOf(socket, block) = HIFFS_ENTRY_BAD;
            EntryOf(socket, block) = HIFFS_ENTRY_MAP;
            map_block = block++;
        }
    }

    // Bad reserved blocks up to D-M use up replacements too, and those below it are entered as
    // replaced. They come last and carry no data, so only they can reach the map blocks and go
    // without. Bad blocks that the walk does not reach stay free.
    void PlaceReplacements(uint32_t socket) const
    {
        const uint32_t last_replaced = SureBlocks();
        uint32_t block = m_dev_blocks - 1;
        for (BadBlkTable& bad : BadBlocks(socket)) {
            if (bad.bad_block < BOOT_PARTITION_BLOCKS || bad.bad_block > last_replaced)
                continue;
            for (; IsListedBad(socket, block); --block)
                EntryOf(socket, block) = HIFFS_ENTRY_BAD;
            if (EntryOf(socket, block) == HIFFS_ENTRY_MAP)
                return;
            if (bad.bad_block < last_replaced)
                EntryOf(socket, block) = bad.bad_block;
            bad.replace_block = block--;
        }
    }

    uint32_t Translate(uint32_t socket, uint32_t block) const
    {
        if (block < BOOT_PARTITION_BLOCKS)
            return SkipBadBlocks(socket, block, 0);

        if (block >= m_rba_start && block - m_rba_start < MAP_TABLE_NUM_BLOCKS) {
            const uint32_t phys = m_map_blk[socket][block - m_rba_start];
            dbgprintf("map blk = %d, translated_block_nums = %d\n", block, phys);
            return phys;
        }

        const BadBlkTable* bad = FindBadBlock(socket, block);
        if (bad == nullptr)
            return block;
        dbgprintf("skt : %d bad blk = %d, translated_block_nums = %d\n", socket, block,
                  bad->replace_block);
        return bad->replace_block;
    }

    void SetSpareAreaValues(Bytes page) const
    {
        PutBytes(page, MainBytes() + SECTOR_CODE_AT, ecc::MakeECC(page.data(), WordBytes()));
        PutU8(page, MainBytes() + ZERO_BITS_AT, 0);
    }

    uint32_t MAP_TABLE_NUM_BLOCKS = 0;
    uint32_t m_boot_code_blocks = 0;
    uint32_t m_rba_start = 0;
    uint32_t m_rba_blocks = 0;
    FirmwareBuffer<uint32_t> m_map_entries[MAX_SOCKET_NUM]; // one for each reserved block
    FirmwareBuffer<uint32_t> m_map_blk[MAX_SOCKET_NUM];     // where the map blocks lie
    SocketPages m_map_page;
    FirmwareBuffer<uint8_t> m_ff_page;
};

} // namespace

REGISTER_BB_SCHEME(163, "ADI With HiFFS System", "BBMgr_HiFFS_ADI", BBMgr_ADI_HiFFS);
