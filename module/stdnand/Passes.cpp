// What the program and verify passes share: the choice of the engine, the blocks of a window and
// the content of a page.
#include "module/stdnand/StdNand.h"

StdNand::BlockRange::BlockRange(const ImagePageInfo& window, uint32_t limit)
    : first(window.beg_block), end(std::min(window.beg_block + window.num_blocks, limit)),
      window_end(window.beg_block + window.num_blocks)
{}

StdNand::ENGINE_E StdNand::EngineFor(const ImagePageInfo& window)
{
    if (!UsesSequencer())
        return ENGINE_CPU;
    const bool streams = IsSupported(AlgorithmTypes::ALG_SUPPORT_TW, nullptr) &&
                         window.paging_mode == PAGING_MODE_TW_STREAM;
    return streams ? ENGINE_STREAM : ENGINE_SEQUENCER;
}

bool StdNand::IsBlockSelected(uint32_t block, ENGINE_E engine) const
{
    const auto first_sector = engine == ENGINE_CPU ? static_cast<uint32_t>(m_StartBlock) : 0;
    return m_FlashAPI_p->SectorEnableGet(SECTOR_PROGRAM, first_sector + block) != 0;
}

// A verify on its own covers what a read would; one within a program job, what was programmed.
uint32_t StdNand::ComparableBlocks() const
{
    return IsCurrentOp(CURRENT_OP_VERIFY) ? m_bb_mgr_p->NumBlocksReadGet()
                                          : m_bb_mgr_p->NumBlocksProgGet();
}

StdNand::PageData StdNand::FetchPage(ImagePageInfo& window, uint32_t block, uint32_t page) const
{
    PageData content;
    content.words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
    m_bb_mgr_p->PageDataGet(block, page, content.mode, content.data, window);
    return content;
}

StdNand::BlockPlace StdNand::OpenBlock(uint32_t block)
{
    const BlockPlace place = PlaceOf(block);
    SetChipECC(QueryExpOnChipECCState(block));
    return place;
}

// A CPU-driven pass looks at the marks of every page: it forgets what the last one found before
// its first block. The sequencer's pass and the pre-programmed blocks go by that.
StdNand::PageSteps StdNand::ProgramSteps(ENGINE_E engine) const
{
    return {.engine = engine, .image_marks = !m_bImageMarkChecked};
}

void StdNand::PrepareBlockPages(ImagePageInfo& window, uint32_t block, const PageSteps& steps)
{
    CheckBlockFreePages(window, block);
    if (steps.engine == ENGINE_SEQUENCER && VerifiesWhileProgramming())
        SetPageAndBlockBudgets(block);
}

// Free pages and those that no socket takes are passed over.
std::optional<StdNand::PageData> StdNand::PreparePage(ImagePageInfo& window, const PageAt& at,
                                                      const PageSteps& steps)
{
    if (SkipPageAsFree(at.block, at.page))
        return std::nullopt;
    const PageData content = FetchPage(window, at.block, at.page);
    if (content.Sockets() == 0)
        return std::nullopt;
    if (steps.image_marks)
        CheckImageMarks(at, content);
    return content;
}

// Resets the dies and the sequencer. Answers the result with which the pass sets out.
int StdNand::OpenSequencerPass(int failure)
{
    int result = ResetDevice() != 0 ? failure : ALG_RESULT_OK;
    if (StopRequested())
        result = ALG_RESULT_ABORTED;
    GangRead();
    ChipSelect();
    m_NandAPI_p->SM_Clear();
    return result;
}

// A die that does not come out of reset outweighs whatever the pass found. A pass that ended early
// may have left a page programming whose status nobody has read: the reset would cut it off.
int StdNand::ClosePass(int result, int failure)
{
    AwaitRunningPage();
    return ResetDevice() != 0 ? failure : result;
}
