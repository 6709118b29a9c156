// The partition core for a loader that finds its two images, KFS0 and KFS1, through block heads
// (see ZimgFormats.h). Three copies of a head take the first three blocks of its partition, and the
// data blocks that it lists follow. The last two image blocks go to the two highest good blocks of
// the last four, with a bad-block table in page 0; the scan can read it back.
//
// Settings: "QMP Partition n Start", "... End" and "... Length" for n = 1 to 16, all required;
//   "ZIMG: SwVersion" (0)
//   "ZIMG: TotalBlocks" (0)               the data blocks that each head lists
//   "ZIMG: BlockHeadStartPartition" (2)   the n of KFS0; KFS1 is in the next partition
// The codes land on the factory mark, so a job needs "Check BB Marker In DataFile" = 0.
#include "module/bbm/BbtReadBack.h"
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/frame/BuildTime.h"
#include "module/frame/LM_Phapi.h"
#include "module/schemes/mpf/ZimgFormats.h"
#include "platform/console.h"

namespace {

constexpr PartitionScheme::Style STYLE = {.dtor_line = "BBMgr_BBM_ZIMG: dtor\n"};

constexpr uint32_t HEADS[] = {0, 1}; // KFS0 and KFS1
constexpr const char* CRC_LINES[] = {"KFS0 tmp_CRC = 0x%X\n", "KFS1 tmp_CRC = 0x%X\n"};
constexpr uint32_t BLOCKHEADTOTAL = 3; // copies of a head

constexpr int TABLE_COPIES = 2;
constexpr uint32_t TABLE_AREA_BLOCKS = 4;
constexpr uint32_t LARGEST_MAIN_BYTES = 2048;

class BBMgr_BBM_ZIMG final : public PartitionScheme {
public:
    explicit BBMgr_BBM_ZIMG(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

    void Initialize() override
    {
        dbgprintf("Build ALGO data and time : %s  %s\n", BUILD_DATE, BUILD_TIME);
        Require(MainBytes() >= SECTOR_BYTES && MainBytes() <= LARGEST_MAIN_BYTES,
                PAGE_SIZE_NOT_SUPPORTED);
        Require(BlockMainBytes() <= ZimgBlockHead::BYTES, "Block Size is not supported");
        PartitionScheme::Initialize();

        m_PageBuf = SocketPages(*this, 1, "No memory while Malloc");
        m_BlockHeads = Allocate<uint8_t>(std::size(HEADS) * MAX_SOCKET_NUM * ZimgBlockHead::BYTES,
                                         0, "Error while malloc for tmp_buff: no memory\n");
        m_read_back.Allocate();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        PartitionScheme::PageDataGet(block, page, mode, data, window);
        if (block >= m_dev_blocks - TABLE_COPIES && page == 0)
            return HandOutTables(block, mode, data);
        for (const uint32_t head : HEADS) {
            if (block - m_head_starts[head] < BLOCKHEADTOTAL)
                return HandOutHeadPages(head, page, mode, data);
        }
    }

    int GetNumBlocksPreProg() override { return TABLE_COPIES; }

    uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        Require(index < TABLE_COPIES, "GetPreProgBlock =>Paremeter Out of range");
        const uint32_t block = TableBlock(index);
        BlockNumTranslate(block, phys);
        Log("BBMgr_BBM_ZIMG- PreProgram (BB-table) Block # %d ", block);
        return block;
    }

    // The scan looks in the last two device blocks only.
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override { return m_read_back.Begin(); }
    int BB_TableGetNumPages() override { return TABLE_COPIES; }
    int BB_GetBadBlockInfo(uint8_t* info) override { return m_read_back.HandOver(info); }

    int BB_TableQueryPage(int index, int& block, int& page) override
    {
        if (index >= TABLE_COPIES)
            return 0;
        block = static_cast<int>(TableBlock(index));
        page = 0;
        return 1;
    }

    int BB_TableAnalyzeResult(int index, uint16_t** data) override
    {
        ReadDebugLevel();
        if (index >= TABLE_COPIES)
            return 0;
        for (const uint32_t socket : SOCKETS) {
            if (IsActive(socket))
                TakeIfTable({socket, index, TableBlock(index)}, InTableOrder(data[socket]));
        }
        return m_read_back.AnyActiveWithoutTable();
    }

private:
    // --- Set-up ---

    MarkTable BuildMarkTable() override { return {}; }

    void SelectBlocks() override
    {
        ReadHeadSettings();
        PartitionScheme::SelectBlocks();
        Select(m_dev_blocks - TABLE_COPIES, TABLE_COPIES);
        for (const uint32_t start : m_head_starts)
            Select(start, BLOCKHEADTOTAL);
        CommitSelection();
    }

    void ReadHeadSettings()
    {
        m_SwVersion = FindPrinted("ZIMG: SwVersion", "ZIMG: SwVersion = 0x%X\n").value_or(0);
        m_TotalBlocks = FindPrinted("ZIMG: TotalBlocks", "ZIMG: TotalBlocks = 0x%X\n").value_or(0);
        Require(m_TotalBlocks <= ZimgBlockHead::MOST_BLOCKS,
                "ZIMG: TotalBlocks exceeds the block head.");

        const std::optional<uint32_t> number =
            FindPrinted("ZIMG: BlockHeadStartPartition", "ZIMG: BlockHeadStartPartition = 0x%X\n");
        m_BlockHeadStartPartition = number.value_or(m_BlockHeadStartPartition);
        LocateHeads();
        if (number) {
            dbgprintf("m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition] = 0x%X\n",
                      m_head_starts[0]);
            dbgprintf("BLOCKHEADTOTAL = 0x%X\n", BLOCKHEADTOTAL);
        }
    }

    void LocateHeads()
    {
        Require(m_BlockHeadStartPartition >= 1 &&
                    m_BlockHeadStartPartition < m_partitions.UsedCount(),
                "ZIMG: BlockHeadStartPartition and the next partition must be used.");
        for (const uint32_t head : HEADS) {
            m_head_starts[head] = m_partitions[m_BlockHeadStartPartition - 1 + head].start;
            Require(m_head_starts[head] + BLOCKHEADTOTAL + m_TotalBlocks <= m_dev_blocks,
                    "ZIMG: TotalBlocks exceeds device size.");
        }
    }

    // --- After the scan ---

    uint32_t TableBlock(uint32_t index) const { return m_dev_blocks - 1 - index; }

    void MapBlocks() override
    {
        PartitionScheme::MapBlocks();
        for (const uint32_t socket : SOCKETS) {
            for (const uint32_t block : {TableBlock(0), TableBlock(1)})
                m_dwBlockMap.Set(socket, block, GETBBTBLOCK(socket, block));
            CheckTableHoldsBadBlocks(socket);
        }

        dbgprintf("m_TotalBlocks = %d\n", m_TotalBlocks);
        for (const uint32_t head : HEADS) {
            for (const uint32_t socket : SOCKETS)
                GenerateBlockHead(head, socket);
        }
    }

    // The device block of either table block.
    uint32_t GETBBTBLOCK(uint32_t socket, uint32_t which)
    {
        const uint32_t main = TableHomeBelow(socket, m_dev_blocks);
        const uint32_t mirror = TableHomeBelow(socket, main);
        Require(which == TableBlock(0) || which == TableBlock(1),
                "Paremeter Out of range only could be 2 choices");
        return which == TableBlock(0) ? main : mirror;
    }

    // This line shows the socket's index, not its number.
    uint32_t TableHomeBelow(uint32_t socket, uint32_t limit)
    {
        const uint32_t phys = GoodBlockBelow(socket, limit);
        if (m_dev_blocks - phys > TABLE_AREA_BLOCKS) {
            FailSocket(
                socket,
                Text("Dut %d BB in the BBT area exceed 2, cause BBT to block %d\n", socket, phys),
                {.op = AlgorithmTypes::PROGRAM,
                 .address = TableBlock(0),
                 .data = static_cast<uint16_t>(TableBlock(TABLE_AREA_BLOCKS))});
        }
        return phys;
    }

    // A small page has entries for the first 2048 blocks only.
    void CheckTableHoldsBadBlocks(uint32_t socket)
    {
        if (CountBadBlocks(socket, MainBytes() * BbtBitmap::BLOCKS_PER_BYTE, NO_BLOCK) > 0)
            FailSocket(socket, Text("The bad-block table has no entry for a bad block on Skt%d",
                                    Shown(socket)));
    }

    Bytes BlockHead(uint32_t head, uint32_t socket) const
    {
        return Slice(m_BlockHeads, (head * MAX_SOCKET_NUM + socket) * ZimgBlockHead::BYTES,
                     ZimgBlockHead::BYTES);
    }

    void GenerateBlockHead(uint32_t head, uint32_t socket) const
    {
        const uint32_t start = m_head_starts[head];
        const uint32_t origin = m_dwBlockMap.Get(socket, start);
        const ZimgBlockHead block_head(BlockHead(head, socket), m_SwVersion);
        for (uint32_t i = 0; i < m_TotalBlocks; ++i)
            block_head.PutDistance(i,
                                   m_dwBlockMap.Get(socket, start + BLOCKHEADTOTAL + i) - origin);
        dbgprintf(CRC_LINES[head], block_head.Seal());
    }

    // --- Pages ---

    void HandOutHeadPages(uint32_t head, uint32_t page, DATA_MODE_E& mode,
                          uint8_t* data[MAX_SOCKET_NUM]) const
    {
        for (const uint32_t socket : SOCKETS) {
            const Bytes buffer = m_PageBuf.Fresh(socket);
            PutBytes(buffer, 0, Slice(BlockHead(head, socket), page * MainBytes(), MainBytes()));
            SetSpareECC(buffer, MainBytes(), ZimgPage::HEAD);
        }
        m_PageBuf.HandOut(mode, data);
    }

    void HandOutTables(uint32_t block, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const
    {
        dbgprintf("%d ActiveDUTMaskGet = 0x%X\n", block, ActiveDUTMaskGet());
        m_PageBuf.HandOut(mode, data);
        for (const uint32_t socket : SOCKETS) {
            if (!IsActive(socket) || HasFailed(socket)) {
                LeaveOut(socket, mode, data);
                continue;
            }
            const Bytes buffer = m_PageBuf.Page(socket);
            m_table.GenerateBBTable(buffer, BbtCopyOf(block, m_dev_blocks), BadBlocks(socket));
            SetSpareECC(buffer, MainBytes(), ZimgPage::TABLE);
        }
    }

    // On a 16-bit bus a table may have the bytes of each word exchanged. Those written here do not.
    ConstBytes InTableOrder(const uint16_t* words)
    {
        const Bytes page = m_read_back.Flexmemcpy(words);
        if (!m_table.CopyIn(page))
            SwapIfWideBus(page);
        return page;
    }

    // The debug level also decides what becomes of a block that its own table calls bad: 1 takes it
    // out of erase and program, more puts it in.
    void TakeIfTable(const BbtPlace& place, ConstBytes page)
    {
        const std::optional<BBT_COPY_E> copy = m_table.CopyIn(page);
        if (!copy || (copy == BBT_MIRROR && m_read_back.Found(place.socket)))
            return;
        m_read_back.LogSignature(place, 2);
        if (m_read_back.Take(place, page, m_table.bitmap) && m_debug_level > 0)
            m_read_back.SwitchLogged(place, place.block, m_debug_level > 1);
    }

    const MtdBbtPage m_table = ZimgTableLayout(MainBytes());
    uint32_t m_SwVersion = 0;
    uint32_t m_TotalBlocks = 0;
    uint32_t m_BlockHeadStartPartition = 2; // as the settings number them, from 1
    uint32_t m_head_starts[std::size(HEADS)] = {};
    SocketPages m_PageBuf;
    FirmwareBuffer<uint8_t> m_BlockHeads; // by head, then by socket
    BbtReadBack m_read_back{*this};
};

} // namespace

REGISTER_BB_SCHEME(75, "BBM ZIMG", "BBMgr_BBM_ZIMG", BBMgr_BBM_ZIMG);
