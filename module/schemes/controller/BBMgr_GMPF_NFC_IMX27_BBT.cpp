// Partitions and a bad-block table (see GmpfScheme.h) for the i.MX27's NAND controller, whose page
// is in GmpfHammingScheme.h. The top four blocks lie outside every partition; the main table and
// the mirror go to the two highest good ones. Both are programmed before all else, page 0 only.
//
//   "Debug Messages in Eventlog" (0)
#include "module/bbm/Registration.h"
#include "module/frame/BuildTime.h"
#include "module/schemes/controller/GmpfHammingScheme.h"

namespace {

constexpr uint32_t TABLE_COPIES = 2;
constexpr uint16_t TOP_BLOCKS_FAILURE = 0x5555;

class BBMgr_GMPF_NFC_IMX27_BBT final : public GmpfHammingScheme {
public:
    explicit BBMgr_GMPF_NFC_IMX27_BBT(const BB_SCHEME_PARAMS& params)
        : GmpfHammingScheme(params, TABLE_COPIES)
    {}

    void Initialize() override
    {
        Log("BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s", BUILD_DATE, BUILD_TIME);
        GmpfHammingScheme::Initialize();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        GmpfHammingScheme::PageDataGet(block, page, mode, data, window);
        if (!IsGeneratedTable(block))
            return;
        if (page != 0)
            return HandOutToAll(nullptr, mode, data);
        for (const uint32_t socket : SOCKETS) {
            m_page_buf.Fresh(socket);
            BuildTable(socket, BbtCopyOf(block, m_dev_blocks));
        }
        m_page_buf.HandOut(mode, data);
    }

    int BB_TableAnalyzeResult(int index, uint16_t** data) override
    {
        return GmpfHammingScheme::BB_TableAnalyzeResult(index, data) != 0 &&
               m_read_back.AnyActiveWithoutTable();
    }

private:
    bool HasTableArea() const override { return false; }

    void CheckTableLayout() const override
    {
        const uint32_t taken = max_partitions > 0 ? m_partitions[max_partitions - 1].end + 1 : 0;
        Require(m_dev_blocks - taken >= TOP_BLOCKS, NO_ROOM_FOR_TABLES);
    }

    void SelectTableBlocks() const override { Select(MirrorBlock(), TABLE_COPIES); }

    void PlaceTables(uint32_t socket) override
    {
        if (!PlacePairInTopBlocks(socket, MainTableBlock()))
            return FailForTables(socket);
        Log("SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n", Shown(socket),
            MainTableBlock(), m_block_map.Get(socket, MainTableBlock()), MirrorBlock(),
            m_block_map.Get(socket, MirrorBlock()));
    }

    void FailForTables(uint32_t socket) override
    {
        const uint32_t bad = CountBadBlocks(socket, m_dev_blocks - TOP_BLOCKS, MainTableBlock());
        FailSocket(
            socket,
            Text("Too many bad (%d) blocks in BBTs reserved blocks on DUT%d", bad, Shown(socket)),
            {.address = bad, .data = TOP_BLOCKS_FAILURE});
    }

    void PrintMaps() const override
    {
        if (m_debug_level != 0)
            m_partitions.PrintPartitionTables();
    }
};

} // namespace

REGISTER_BB_SCHEME(270, "Generic MPF IMX27 BBT", "BBMgr_GMPF_NFC_IMX27_BBT",
                   BBMgr_GMPF_NFC_IMX27_BBT);
