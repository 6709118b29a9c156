// Verifying a block through the FPGA's sequencer, which reads each page, compares it with a copy
// in block RAM and counts the bit errors of each socket.
#include "module/stdnand/Pipeline.h"
#include "platform/console.h"

int StdNand::VerifyBlock_SM(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks)
{
    SetPageAndBlockBudgets(block);

    Pipeline pipeline(*this, ENGINE_SEQUENCER);
    for (uint32_t page = 0; page < VerifiedPages(); ++page) {
        const PageData content = FetchPage(window, block, page);
        if (content.Sockets() == 0)
            continue;
        if (const int result = VerifyPage_SM(pipeline, {block, die_blocks, page}, content))
            return result;
        pipeline.SwitchSlot();
    }
    return CollectCompare(pipeline, block);
}

int StdNand::VerifyPage_SM(Pipeline& pipeline, const PageAt& at, const PageData& content)
{
    pipeline.Load(at, content);
    if (const int result = CollectCompare(pipeline, at.block))
        return result;

    if (!content.IsGang())
        return pipeline.LendToCpu(content,
                                  [&] { return ReadAndCompare(at, content, READ_CONFIRM_AGAIN); });

    m_NandAPI_p->SM_DataCompareBuff8(ComparedWords(content), pipeline.SecondSlot(), true);
    PageStarted(RUNS_ON_SEQUENCER);
    pipeline.SetPending(at.page);
    return ALG_RESULT_OK;
}

// Waits for the compare that was started last, and judges it.
int StdNand::CollectCompare(Pipeline& pipeline, uint32_t block)
{
    const std::optional<uint32_t> page = pipeline.TakePending();
    if (!page)
        return ALG_RESULT_OK;

    const uint8_t compared = m_NandAPI_p->SM_VerData_GetResult();
    PageCollected(RUNS_ON_SEQUENCER);
    const uint8_t failed = ProcessVerifyBitFail(block, *page, compared, nullptr);
    if (failed == 0)
        return ALG_RESULT_OK;

    dbgprintf("Verify fail, blk %d, page %d\n", block, *page);
    const uint32_t address = DeviceAddrCompute(block, *page);
    return MisCompare(AlgorithmTypes::VERIFY, failed, address, CompareValue()) != 0
               ? ALG_RESULT_OK
               : ALG_RESULT_VERIFY_FAIL;
}
