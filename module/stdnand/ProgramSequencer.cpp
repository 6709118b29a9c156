// Programming a block through the FPGA's sequencer. As with CPU cycles a failure carries the
// address of the following page; that of a block's last page, the number of pages in a block.
#include "module/stdnand/Pipeline.h"

int StdNand::ProgramBlock_SM(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks)
{
    Pipeline pipeline(*this, ENGINE_SEQUENCER);
    const int result =
        ForEachPageToProgram(window, block, die_blocks, ENGINE_SEQUENCER,
                             [&](const PageAt& at, const PageData& content) {
                                 if (ProgramPage_SM(pipeline, at, content) != ALG_RESULT_OK)
                                     return ALG_RESULT_PROGRAM_FAIL;
                                 pipeline.SwitchSlot();
                                 return ALG_RESULT_OK;
                             });
    return result != ALG_RESULT_OK ? result : GetProgResult(block, die_blocks, m_PagesPerBlk);
}

int StdNand::ProgramPage_SM(Pipeline& pipeline, const PageAt& at, const PageData& content)
{
    pipeline.Load(at, content);
    if (const int result = GetProgResult(at.block, at.die_blocks, at.page))
        return result;

    if (content.IsGang()) {
        m_NandAPI_p->SM_DataWriteBuff8(content.words, pipeline.SecondSlot());
        PageStarted(RUNS_ON_SEQUENCER);
        return ALG_RESULT_OK;
    }

    return pipeline.LendToCpu(content, [&]() -> int {
        ProgramPageBetween(at, content);
        if (!VerifiesWhileProgramming())
            return ALG_RESULT_OK;

        // The sequencer compares only the pages that it programs itself.
        const SocketScope programmed(*this, ALL_SOCKETS & ~m_CpuPageFailures);
        return programmed.Empty() ? ALG_RESULT_OK : ReadAndCompare(at, content, READ_CONFIRM_AGAIN);
    });
}

// Programs a page by CPU cycles between two of the sequencer's. The sequencer knows nothing of its
// status, so that is read here and kept for the next collection.
void StdNand::ProgramPageBetween(const PageAt& at, const PageData& content)
{
    if (WritePage(at, content) != ALG_RESULT_OK ||
        BusyWait(ProgramPolls(), AlgorithmTypes::PROGRAM, at.Address()) != 0)
        return;
    ExpectGoodStatus();
    m_CpuPageFailures = PollStatus(ProgramPolls());
}

// Whether the sequencer's program pass stands in for its verify. It cannot when it passes over
// free pages: nobody would find that one of them is not erased.
bool StdNand::VerifiesWhileProgramming() const
{
    return m_bVerifyAfterProg && !SkipsFreePages();
}
