// For a target that works on two planes at once: blocks 2p and 2p + 1 are a pair, a bad block costs
// the whole pair, and the image is laid over the good pairs from block T on. Blocks below T are not
// programmed, and the last F blocks of the image are left out to make room.
//
//   "SPWT:Table Partition Start Block"   T, 64
//   "SPWT:Table Partition Block Number"  the blocks from T that must find a place, 3776
//   "SPWT:Data Partition Start Block"    the first block that the table maps, 112
//   "SPWT:Free Block Numer"              F, 208
//
// Image blocks T to T + 7 are four pairs of table blocks. Their pages come from the image, and each
// socket gets its own fields in them: little-endian words, of which 16 bits count. A pair of pages
// maps eight pairs of blocks, by the device block of each pair's first.
//
//   even page    12  image blocks 64, 66, ... 110, wherever T is
//              1208  the eight pairs
//              1804  this pair of table blocks
//              2256  last page only: the number of pairs in the free area, then those pairs
//              3284  the good blocks from T on, then the bad ones
//   odd page     16  the eight pairs again
//
// Each sector that changes gets a new BCH code in its spare bytes 3 to 15. The format is meant for
// 4096-byte pages in blocks of 128; a smaller part gets as much of it as fits.
#include "module/bbm/PartitionTable.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/BchCodes.h"
#include "platform/console.h"

#include <algorithm>

namespace {

constexpr uint32_t PAIR = 2;
constexpr uint32_t TABLE_BLOCKS = 8;
constexpr uint32_t TABLE_PAGE_PAIRS = 236;
constexpr uint32_t PAIRS_PER_PAGE = 8;
constexpr uint32_t SYSTEM_FIRST_BLOCK = 64;
constexpr uint32_t SYSTEM_PAIRS = 24;

constexpr uint32_t FIELD_BYTES = 4;
constexpr uint32_t SYSTEM_PAIRS_AT = 12;
constexpr uint32_t ODD_DATA_PAIRS_AT = 16;
constexpr uint32_t EVEN_DATA_PAIRS_AT = 1208;
constexpr uint32_t OWN_PAIR_AT = 1804;
constexpr uint32_t FREE_COUNT_AT = 2256;
constexpr uint32_t FREE_PAIRS_AT = 2260;
constexpr uint32_t GOOD_COUNT_AT = 3284;
constexpr uint32_t BAD_COUNT_AT = 3288;

constexpr uint32_t COVERED_SPARE_BYTES = 3;
constexpr uint32_t SECTORS_WITH_FIELDS[] = {0, 2, 3, 6};

} // namespace

class BBMgr_Skip_Partition_Table final : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Skip_Partition_Table() override { dbgprintf("BBMgr_Skip_Partition_Table: dtor\n"); }

    void Initialize() override
    {
        m_TablePage_p = SocketPages(*this);
        m_dwBlockMap = BlockMap(*this);
        ReadSettings();
        CheckSettings();
        Deselect(0, TableStart());
        CommitSelection();
        BadBlockMgr::Initialize();
    }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS) {
            MapBlocks(socket);
            CountBlocks(socket);
            CheckFreeListFits(socket);
        }
        return false;
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        m_dwBlockMap.Translate(block, phys);
    }

    uint32_t NumBlocksProgGet() override { return std::min(m_img_blocks, FreeStart()); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        if (block < TableStart() || block - TableStart() >= TABLE_BLOCKS)
            return;
        const uint32_t page_pair = ((block - TableStart()) / PAIR * m_pages_per_blk + page) / PAIR;
        if (page_pair >= TablePagePairs())
            return;

        for (const uint32_t socket : SOCKETS) {
            PutBytes(m_TablePage_p.Page(socket), 0, ImagePage(block, page, window));
            if (page % PAIR == 0)
                FillEvenPage(socket, block, page_pair);
            else
                FillOddPage(socket, page_pair);
        }
        m_TablePage_p.HandOut(mode, data);
    }

private:
    uint32_t TableStart() const { return m_dwDevPartitionSt[1]; }
    uint32_t TableEnd() const { return TableStart() + m_dwDevPartitionLen[1]; }
    uint32_t FreeStart() const { return m_dev_blocks - m_dwFreeBlockNum; }

    // The first three pairs of table blocks are always full.
    uint32_t TablePagePairs() const
    {
        const uint32_t per_block = m_pages_per_blk / PAIR;
        return std::clamp(TABLE_PAGE_PAIRS, 3 * per_block, 4 * per_block);
    }

    bool IsLastPagePair(uint32_t page_pair) const
    {
        return page_pair == TABLE_PAGE_PAIRS - 1 && page_pair >= 3 * (m_pages_per_blk / PAIR);
    }

    bool ListsFreeArea() const
    {
        return IsLastPagePair(TablePagePairs() - 1) && MainBytes() > FREE_PAIRS_AT;
    }

    void ReadSettings()
    {
        m_dwDevPartitionSt[1] = Setting("SPWT:Table Partition Start Block", 64);
        m_dwDevPartitionLen[1] = Setting("SPWT:Table Partition Block Number", 3776);
        m_dwDataStartBlock = Setting("SPWT:Data Partition Start Block", 112);
        m_dwFreeBlockNum = Setting("SPWT:Free Block Numer", 208);
        for (const uint32_t i : {0, 1}) {
            Log("Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = 0x%X\n",
                i, m_dwDevPartitionSt[i], m_dwDevPartitionLen[i], m_dwFreeBlockNum,
                m_dwDataStartBlock);
        }
    }

    void CheckSettings() const
    {
        Require(m_dev_blocks >= SYSTEM_FIRST_BLOCK + PAIR * SYSTEM_PAIRS &&
                    m_spare_sz_bytes >= Sectors() * SECTOR_SPARE_BYTES,
                GEOMETRY_NOT_SUPPORTED);
        Require(m_dwFreeBlockNum % PAIR == 0 && m_dwFreeBlockNum <= m_dev_blocks,
                "The free area must be an even number of blocks within the device.");
        Require(TableStart() % PAIR == 0 && TableStart() < FreeStart(),
                "The table partition must start at an even block below the free area.");
        Require(m_dwDevPartitionLen[1] <= m_dev_blocks - TableStart() && TableEnd() > 0,
                PartitionTable::END_PAST_DEVICE);

        const uint32_t last_mapped = PAIR * (PAIRS_PER_PAGE * TablePagePairs() - 1);
        Require(uint64_t{m_dwDataStartBlock} + last_mapped < m_dev_blocks,
                "The data partition exceeds the device.");

        Require(!ListsFreeArea() ||
                    FREE_PAIRS_AT + m_dwFreeBlockNum / PAIR * FIELD_BYTES <= MainBytes(),
                "The free area does not fit the table page.");
    }

    // Lays the image blocks from `first` to below `end` over the good pairs from `phys` on, and
    // answers the pair after the last one taken.
    uint32_t MapPairs(uint32_t socket, uint32_t first, uint32_t end, uint32_t phys)
    {
        for (uint32_t block = first; block + 1 < end; block += PAIR, phys += PAIR) {
            while (CountBadBlocks(socket, phys, phys + 1) != 0)
                phys += PAIR;
            m_dwBlockMap.Set(socket, block, phys);
            m_dwBlockMap.Set(socket, block + 1, phys + 1);
        }
        return phys;
    }

    void MapBlocks(uint32_t socket)
    {
        m_dwFreePairCnt[socket] = 0;
        m_dwBlockMap.Fill(socket);
        MapPairs(socket, 0, TableStart(), 0);
        uint32_t phys = MapPairs(socket, TableStart(), FreeStart(), TableStart());
        if (!CheckTablePartitionFits(socket))
            return;

        for (uint32_t block = FreeStart(); block + 1 < m_dev_blocks; block += PAIR) {
            phys = MapPairs(socket, block, block + PAIR, phys);
            if (m_dwBlockMap.Get(socket, block) >= m_dev_blocks)
                return;
            ++m_dwFreePairCnt[socket];
        }
    }

    bool CheckTablePartitionFits(uint32_t socket)
    {
        const uint32_t last = m_dwBlockMap.Get(socket, TableEnd() - 1);
        if (last < m_dev_blocks)
            return true;
        dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", m_dev_blocks, m_dev_blocks, last);
        dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", TableEnd());
        FailSocket(socket, Text(PartitionTable::SHORTAGE_ON_DUT, 1, Shown(socket)));
        return false;
    }

    // A longer list would have the block counts in the place of two of its pairs.
    void CheckFreeListFits(uint32_t socket)
    {
        constexpr uint32_t MOST_PAIRS = (GOOD_COUNT_AT - FREE_PAIRS_AT) / FIELD_BYTES;
        if (IsProgramJob() && ListsFreeArea() && m_dwFreePairCnt[socket] > MOST_PAIRS)
            FailSocket(socket, Text("The table holds %d free pairs, not the %d of Skt%d",
                                    MOST_PAIRS, m_dwFreePairCnt[socket], Shown(socket)));
    }

    void CountBlocks(uint32_t socket)
    {
        m_dwBadBlockCnt[socket] = 0;
        uint32_t counted_pair = NO_BLOCK;
        for (const BadBlkTable& entry : BadBlocks(socket)) {
            if (entry.bad_block >= TableStart() && entry.bad_block / PAIR != counted_pair)
                m_dwBadBlockCnt[socket] += PAIR;
            counted_pair = entry.bad_block / PAIR;
        }
        m_dwGoodBlockCnt[socket] = m_dev_blocks - TableStart() - m_dwBadBlockCnt[socket];
    }

    void UpdateInfo(uint32_t socket, uint32_t offset, uint32_t value) const
    {
        if (offset + FIELD_BYTES <= MainBytes())
            PutLe32(m_TablePage_p.Page(socket), offset, static_cast<uint16_t>(value));
    }

    void PutPairs(uint32_t socket, uint32_t offset, uint32_t first_block, uint32_t pairs) const
    {
        for (uint32_t i = 0; i < pairs; ++i)
            UpdateInfo(socket, offset + i * FIELD_BYTES,
                       m_dwBlockMap.Get(socket, first_block + i * PAIR));
    }

    void PutDataPairs(uint32_t socket, uint32_t offset, uint32_t page_pair) const
    {
        PutPairs(socket, offset, m_dwDataStartBlock + page_pair * PAIRS_PER_PAGE * PAIR,
                 PAIRS_PER_PAGE);
    }

    void FillEvenPage(uint32_t socket, uint32_t block, uint32_t page_pair) const
    {
        const bool last = IsLastPagePair(page_pair);
        PutPairs(socket, SYSTEM_PAIRS_AT, SYSTEM_FIRST_BLOCK, SYSTEM_PAIRS);
        PutDataPairs(socket, EVEN_DATA_PAIRS_AT, page_pair);
        PutPairs(socket, OWN_PAIR_AT, block / PAIR * PAIR, 1);
        if (last) {
            UpdateInfo(socket, FREE_COUNT_AT, m_dwFreePairCnt[socket]);
            PutPairs(socket, FREE_PAIRS_AT, FreeStart(), m_dwFreePairCnt[socket]);
        }
        UpdateInfo(socket, GOOD_COUNT_AT, m_dwGoodBlockCnt[socket]);
        UpdateInfo(socket, BAD_COUNT_AT, m_dwBadBlockCnt[socket]);

        for (uint32_t sector = 0; sector < Sectors(); ++sector) {
            if (last || std::ranges::count(SECTORS_WITH_FIELDS, sector) != 0)
                Protect(socket, sector);
        }
    }

    void FillOddPage(uint32_t socket, uint32_t page_pair) const
    {
        PutDataPairs(socket, ODD_DATA_PAIRS_AT, page_pair);
        Protect(socket, 0);
    }

    void Protect(uint32_t socket, uint32_t sector) const
    {
        const Bytes page = m_TablePage_p.Page(socket);
        const Bytes main = Sector(page, sector);
        const Bytes spare = SectorSpare(page, sector);
        PutBytes(spare, COVERED_SPARE_BYTES, ecc::Ecc_13B_BCH(main.data(), spare.data()));
    }

    BlockMap m_dwBlockMap;
    SocketPages m_TablePage_p;

    // Partition 0 is always empty, but the log shows it.
    uint32_t m_dwDevPartitionSt[2] = {};
    uint32_t m_dwDevPartitionLen[2] = {};
    uint32_t m_dwDataStartBlock = 0;
    uint32_t m_dwFreeBlockNum = 0;

    uint32_t m_dwGoodBlockCnt[MAX_SOCKET_NUM] = {};
    uint32_t m_dwBadBlockCnt[MAX_SOCKET_NUM] = {};
    uint32_t m_dwFreePairCnt[MAX_SOCKET_NUM] = {};
};

REGISTER_BB_SCHEME(183, "Skip in Partitions with Table", "BBMgr_Skip_Partition_Table",
                   BBMgr_Skip_Partition_Table);
