// Verifying one window of the image: the block loop of the CPU-driven and the sequencer pass, and
// the OTP area.
#include "module/stdnand/StdNand.h"
#include "platform/console.h"

int StdNand::Verify(ImagePageInfo& window)
{
    SwitchToDie(0);
    int result = VerifyWindow(window);
    if (result == ALG_RESULT_OK && m_OTPInfo_p != nullptr)
        result = VerifyOTP(window);
    if (result == ALG_RESULT_OK)
        result = ClosePass(result, ALG_RESULT_VERIFY_FAIL);
    m_FirstCallFlags &= ~FIRST_VERIFY;
    return result;
}

int StdNand::VerifyWindow(ImagePageInfo& window)
{
    const ENGINE_E engine = EngineFor(window);
    if (engine == ENGINE_STREAM)
        return PV_TW(window, AlgorithmTypes::VERIFY);
    return engine == ENGINE_CPU ? Verify_Std(window) : Verify_SM(window);
}

int StdNand::Verify_Std(ImagePageInfo& window)
{
    const BlockRange range(window, ComparableBlocks());
    dbgprintf("StdNand::Verify() blk %d to %d (same as paging end block)\n", range.first,
              range.window_end - 1);
    ChipSelect();

    if (m_ErrorBitsAllowedPerChip > 0 && m_ErrorBitsAllowedPerChip < NO_ERROR_BIT_LIMIT) {
        dbgprintf("Error bits allowed per chip needs to run with FPGA.\n");
        Raise(ALG_ERROR_INCOMPATIBLE, ThisLine(),
              "Error bits allowed per chip not supported on QLI");
    }
    return ClosePass(VerifyBlocks(window, range, ENGINE_CPU), ALG_RESULT_VERIFY_FAIL);
}

int StdNand::Verify_SM(ImagePageInfo& window)
{
    const BlockRange range(window, ComparableBlocks());
    dbgprintf("StdNand::Verify_SM() blk %d to %d (paging end block is %d)\n", range.first,
              range.end - 1, range.window_end - 1);
    if (VerifiedPages() != m_PagesPerBlk)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n",
                  VerifiedPages());
    if (range.Empty())
        return ALG_RESULT_OK;
    if (VerifiesWhileProgramming() && IsCurrentOp(CURRENT_OP_PROGRAM_VERIFY)) {
        dbgprintf("%s - Skip separate Verify\n", strSFVerfiyAfterProg);
        return ALG_RESULT_OK;
    }

    int result = OpenSequencerPass(ALG_RESULT_VERIFY_FAIL);
    if (result == ALG_RESULT_OK)
        result = VerifyBlocks(window, range, ENGINE_SEQUENCER);
    return ClosePass(result, ALG_RESULT_VERIFY_FAIL);
}

int StdNand::VerifyBlocks(ImagePageInfo& window, const BlockRange& range, ENGINE_E engine)
{
    for (uint32_t block = range.first; block < range.end; ++block) {
        if (!IsBlockSelected(block, engine))
            continue;
        if (StopRequested())
            return ALG_RESULT_ABORTED;

        const BlockPlace place = OpenBlock(block);
        const auto verify = [&] {
            return engine == ENGINE_CPU ? VerifyBlock_Std(window, block, place.die_blocks)
                                        : VerifyBlock_SM(window, block, place.die_blocks);
        };
        if (!RejectUnmappedData(AlgorithmTypes::VERIFY, window, block, place) ||
            ForEachDieOf(place, verify) != ALG_RESULT_OK)
            return ALG_RESULT_VERIFY_FAIL;
    }
    return ALG_RESULT_OK;
}

// With on-chip ECC the spare area holds the part's own codes.
uint32_t StdNand::ComparedWords(const PageData& content) const
{
    return m_ChipECCState != ONCHIP_ECC_OFF ? std::min(content.words, m_MainWords) : content.words;
}
