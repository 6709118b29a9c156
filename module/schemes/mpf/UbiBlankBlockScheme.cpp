#include "module/schemes/mpf/UbiBlankBlockScheme.h"

#include "platform/console.h"

namespace {

constexpr uint32_t TRACED_LAST_BLOCKS = 10;

} // namespace

void UbiBlankBlockScheme::PrintState() const
{
    dbgprintf("blankdatacheck == %d, currentblocknum == %d\n", blankdatacheck, currentblocknum);
}

uint32_t UbiBlankBlockScheme::FitFormatBlocks(uint32_t end)
{
    Assert(end < CommonBlocks(), "assert failed: dwEnd < m_img_blocks");
    return end;
}

bool UbiBlankBlockScheme::BadBlocksReadNotify()
{
    const bool none_left = UbiScheme::BadBlocksReadNotify();
    blankdatacheck = false;
    currentblocknum = 0;
    PrintState();
    return none_left;
}

bool UbiBlankBlockScheme::IsTraced(uint32_t block) const
{
    return block < m_tot_img_blks && block + TRACED_LAST_BLOCKS > m_tot_img_blks;
}

void UbiBlankBlockScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    UbiScheme::BlockNumTranslate(block, phys);
    if (!IsTraced(block))
        return;
    for (const uint32_t socket : SOCKETS)
        dbgprintf("skt = %d, blk = %d, actual blk = %d\n", socket, block, phys[socket]);
}

void UbiBlankBlockScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const bool holds_data = block < m_tot_real_img_blks;
    const UbiRecord* record = holds_data ? DataOwner(block) : FormatOwner(block);
    if (record == nullptr)
        return;

    if (page == 0) {
        blankdatacheck = IsBlank({data[0], PageBytes()});
        currentblocknum = block;
    }
    const bool is_blank = blankdatacheck && currentblocknum == block;

    // A format block for which the image has a page of its own gets neither.
    if (is_blank && page == 0)
        HandOutTemplate(*record, block, mode, data);
    else if (is_blank || !holds_data)
        HandOutToAll(nullptr, mode, data);
}
