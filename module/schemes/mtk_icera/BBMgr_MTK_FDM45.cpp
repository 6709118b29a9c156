// The file-translation layout for FDM 4.5, whose list page has a 32-bit count. For firmware that is
// updated over the air (FOTA), the control block is a super block with a header, a space and a list
// page, and partitions with a budget leave room to grow. FileTransScheme.h has the rest.
//
// Settings, all required:
//     "MTK Partition n MRFlag"      1: tag "ENFB" and a block table; 2: tag "RESB"
//     "MTK Partition n Max blocks"  the budget, or 0; for the file system, its logical blocks
//     "Version"                     of the spare layout
//     "Feature set"                 bit 0 clear: the FOTA layout
#include "module/bbm/Registration.h"
#include "module/schemes/mtk_icera/FileTransScheme.h"
#include "platform/console.h"

namespace {

class BBMgr_MTK_FDM45 final : public FileTransScheme {
public:
    explicit BBMgr_MTK_FDM45(const BB_SCHEME_PARAMS& params)
        : FileTransScheme(params, /*traces*/ false)
    {
        dbgprintf("BBMgr_MTK_FDM45: ctor\n");
    }

    ~BBMgr_MTK_FDM45() override { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

private:
    static constexpr uint32_t LIST_PAGE_LAYOUT = 0x01;
    static constexpr uint32_t FIRST_FOTA_PARTITION = 2;

    bool IsFota() const { return (m_feature_set & LIST_PAGE_LAYOUT) == 0; }

    void ReadOwnSettings(uint32_t number, Partition& partition) override
    {
        const uint32_t mrflag = RequiredSetting(Text("MTK Partition %d MRFlag", number));
        partition.attribute = mrflag == Partition::ENFB || mrflag == Partition::RESB ? mrflag : 0;
        partition.max_blocks = RequiredSetting(Text("MTK Partition %d Max blocks", number));
    }

    void ReadLayoutSettings() override
    {
        m_spare.version = RequiredSetting("Version");
        m_feature_set = RequiredSetting("Feature set");
        if (IsFota())
            FindBudgetedPartitions();
    }

    // From the first code partition with a budget to the last code partition.
    void FindBudgetedPartitions()
    {
        m_budgeted_end = FIRST_FOTA_PARTITION;
        while (m_budgeted_end < MAX_PARTITIONS && m_part_codeflag[m_budgeted_end] == CODE)
            ++m_budgeted_end;
        m_first_budgeted = FirstWithBudget(FIRST_FOTA_PARTITION, m_budgeted_end);
        for (uint32_t i = m_first_budgeted; i < m_budgeted_end; ++i)
            CheckFitsDevice(m_partitions[i]);
    }

    void MapCodeArea(uint32_t socket) override
    {
        if (m_first_budgeted == m_budgeted_end)
            return FileTransScheme::MapCodeArea(socket);
        MapCode(socket, 0, m_partitions[m_first_budgeted].start);
        PlaceByBudget(socket, m_first_budgeted, m_budgeted_end);
    }

    bool GenerateControlBlockPage(const PageRequest& request) override
    {
        if (!IsFota())
            return FileTransScheme::GenerateControlBlockPage(request);

        if (request.page == HEADER_PAGE) {
            MakeListHeaderPage(request);
        } else if (request.page == SPACE_PAGE) {
            MakeSpacePage(request, {{.first = FIRST_FOTA_PARTITION,
                                     .limit = m_Codepart_num,
                                     .count = m_Codepart_num - FIRST_FOTA_PARTITION}});
        } else if (request.page == LIST_PAGE) {
            MakeListPage(request, FIRST_FOTA_PARTITION);
        }
        return request.page <= LIST_PAGE;
    }

    void PutListCount(Bytes main, uint32_t count) const override
    {
        PutLe32(main, LIST_COUNT_AT, count);
    }

    uint32_t m_feature_set = 0;
    uint32_t m_first_budgeted = 0;
    uint32_t m_budgeted_end = 0;
};

} // namespace

REGISTER_BB_SCHEME(157, "MTK NAND FDM 4.5", "BBMgr_MTK_FDM45", BBMgr_MTK_FDM45);
