// The plain UBI scheme (see UbiScheme.h). Record n's template is page n + 1 of the image's header
// block, and data blocks are programmed as they are.
//
// Partitions that cover the whole device need one image block more than there are, as the header
// takes one. Image block 0 then serves as the last format block.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/UbiScheme.h"

namespace {

constexpr UbiScheme::Texts TEXTS = {
    .initialize = "BBMgr_UBIFSMPF::Initialize\n",
    .map_blocks = "BBMgr_UBIFSMPF::MapBlocks \n",
    .bad_blocks_read = "BBMgr_UBIFSMPF::BadBlocksReadNotify\n",
    .dtor = "BBMgr_UBIFSMPF: dtor\n",
    .format_range = "ubi: [%d], dwinfo -> start = %d, end = %d\n",
    .loaded = "UBI Loading complete\n",
    .numbers_flags = true,
};

} // namespace

class BBMgr_UBIFSMPF final : public UbiScheme {
public:
    explicit BBMgr_UBIFSMPF(const BB_SCHEME_PARAMS& params) : UbiScheme(params, TEXTS) {}

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        const UbiRecord* record = block == 0 ? OverflowingRecord() : FormatOwner(block);
        if (record == nullptr)
            return;
        if (page == 0)
            HandOutTemplate(*record, block, mode, data);
        else
            HandOutToAll(nullptr, mode, data);
    }

private:
    const UbiRecord* OverflowingRecord() const { return FormatOwner(CommonBlocks() - 1); }

    uint32_t FitFormatBlocks(uint32_t end) override
    {
        m_PadInBlock0 |= end > CommonBlocks();
        return std::min(end, CommonBlocks());
    }

    void LoadTemplate(const UbiRecord& record) override
    {
        if (record.IsUbi())
            ReadImage(ImageOffset(0, record.number + 1), TemplatePage(record));
    }

    void SelectBlocks() const override
    {
        UbiScheme::SelectBlocks();
        if (!m_PadInBlock0)
            return;
        Select(0);
        CommitSelection();
    }

    // Only a flawless part has its last block left over, and only in the partition that ends there.
    void MapBlocks(uint32_t socket) override
    {
        UbiScheme::MapBlocks(socket);
        if (!m_PadInBlock0 || !BadBlocks(socket).empty())
            return;
        const UbiRecord& record = *OverflowingRecord();
        if (record.PStart + record.PSize == m_dev_blocks)
            m_dwBlockMap.Set(socket, 0, m_dev_blocks - 1);
    }

    bool m_PadInBlock0 = false;
};

REGISTER_BB_SCHEME(282, "UBIFS Multiple Partition Style", "BBMgr_UBIFS", BBMgr_UBIFSMPF);
