// Partitions that skip their own bad blocks, and version 2 of the SG table (SgBbtScheme.h): the
// header gives the bitmap's size, pages 2 and 3 repeat pages 0 and 1, and each kilobyte of a page
// is followed by its BCH code. That code covers the bad-block mark, so a job must turn off "Check
// BB Marker In DataFile", and a programmed part needs "bad block detection" to be taken again.
//
// The scan then reads the table from the last two blocks only, and checks neither the code nor the
// copy's number. What the table says about the block it was found in is ignored. Every other block
// it lists stays bad, the other of the last two too: that one may be factory-bad, with the table
// moved below it.
#include "module/bbm/BbtReadBack.h"
#include "module/bbm/Registration.h"
#include "module/ecc/BchCodes.h"
#include "module/schemes/skip/SgBbtScheme.h"
#include "platform/console.h"

class BBMgr_Skip_SG_BBT_MPF_V2 final : public SgBbtPartitionScheme {
public:
    using SgBbtPartitionScheme::SgBbtPartitionScheme;
    ~BBMgr_Skip_SG_BBT_MPF_V2() override { dbgprintf("BBMgr_Skip_SG_BBT_MPF_V2: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        Require(PageBytes() == LARGE_PAGE_BYTES, GEOMETRY_NOT_SUPPORTED);
        m_read_back.Allocate();
        RequireBitmapFits();
        m_format = {.size_field = m_dev_blocks / BbtBitmap::BLOCKS_PER_BYTE,
                    .zeroed_bytes = 64,
                    .pages_written = 2 * PAGES_PER_COPY};
        ReadPartitions(PartitionRules::UNUSED_LAST);

        FirmwareBuffer<uint32_t> entries(*m_flashapi_p, uint64_t{m_dev_blocks} * MAX_SOCKET_NUM);
        Require(static_cast<bool>(entries), "No engoht memory for m_dwBlockMap\n",
                ALG_ERROR_DATABASE);
        m_dwBlockMap = BlockMap(*this, std::move(entries));

        m_partitions.DeselectGaps();
        SetUpTables();
    }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_TableGetNumPages() override { return TABLE_PAGES; }
    int BB_InitialHandleBBMark() override { return m_read_back.Begin(); }
    int BB_GetBadBlockInfo(uint8_t* info) override { return m_read_back.HandOver(info); }

    int BB_TableQueryPage(int index, int& block, int& page) override
    {
        if (index >= TABLE_PAGES)
            return 0;
        block = BlockOfCopy(index / PAGES_PER_COPY);
        page = index % PAGES_PER_COPY;
        return 1;
    }

    // The scan brings each copy's header just before its bitmap.
    int BB_TableAnalyzeResult(int index, uint16_t** data) override
    {
        if (index >= TABLE_PAGES)
            return 0;
        for (const uint32_t socket : SOCKETS) {
            if (!IsActive(socket) || m_read_back.Found(socket))
                continue;
            const Bytes page = m_read_back.Flexmemcpy(data[socket]);
            if (index % PAGES_PER_COPY == 0)
                m_has_header[socket] = HasText(page, 0, SIGNATURE);
            else if (m_has_header[socket])
                m_read_back.Take({socket, index, BlockOfCopy(index / PAGES_PER_COPY)}, page,
                                 STORED_BITMAP);
        }
        return 1;
    }

private:
    static constexpr int TABLE_PAGES = COPIES * PAGES_PER_COPY;
    static constexpr BbtBitmap STORED_BITMAP = {.run_bytes = 1024, .gap_bytes = 32};

    void Protect(Bytes page) const override { ecc::GenEccReConstruct(page.data()); }

    BbtReadBack m_read_back{*this};
    bool m_has_header[MAX_SOCKET_NUM] = {};
};

REGISTER_BB_SCHEME(272, "Skip SG BBT MPF V2", "BBMgr_Skip_SG_BBT_MPF_V2", BBMgr_Skip_SG_BBT_MPF_V2);
