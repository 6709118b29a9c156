// Programming one window of the image: the one-time work of a power cycle, the block loop of the
// CPU-driven and the sequencer pass, and the OTP area.
#include "module/stdnand/StdNand.h"
#include "platform/console.h"

namespace {

// The scheme whose targets expect every page of a bad block to be marked.
constexpr int SCHEME_MARKING_BAD_BLOCKS = 88;

} // namespace

int StdNand::Program(ImagePageInfo& window)
{
    const Running running(*this);
    const bool first_call = (m_FirstCallFlags & FIRST_PROGRAM) != 0;

    SwitchToDie(0);
    if (first_call && m_NewBadBlocksMode == NEW_BAD_BLOCKS_MARK)
        WriteNewBadBlocks();
    if (ResetDevice() != 0)
        return ALG_RESULT_PROGRAM_FAIL;
    ChipSelect();

    // Until this has succeeded, the next call is the first again.
    if (const int result = first_call ? PrepareFirstProgram() : ALG_RESULT_OK)
        return result;

    int result = ProgramWindow(window);
    if (result == ALG_RESULT_OK && m_OTPInfo_p != nullptr)
        result = ProgramOTP(window);
    if (result == ALG_RESULT_OK)
        result = ClosePass(result, ALG_RESULT_PROGRAM_FAIL);
    m_FirstCallFlags &= ~FIRST_PROGRAM;
    return result;
}

// The bad blocks are filled and marked once a power cycle: a first call made again, after a failed
// reset, an error or the pre-program ended it, goes on from the first block that a stop left
// without all its pages. By then the pre-program may have erased and written a scheme's own block
// on a bad block, which no longer counts as the pass's: a second fill would write over its pages.
// A call that comes back from its pass, whatever its result, is the last first call until the
// next power-up. The scheme's new bad blocks are marked at every first call, before this.
int StdNand::PrepareFirstProgram()
{
    if (m_BadBlocksWritten.filled != ALL_WRITTEN) {
        const bool fill_asked = Setting("Fill bad block with zero") == 1;
        if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1 || fill_asked)
            FillBadBlock();
        else
            m_BadBlocksWritten.filled = ALL_WRITTEN;
    }
    if (m_BadBlocksWritten.marked != ALL_WRITTEN) {
        if (m_BBSchemeId == SCHEME_MARKING_BAD_BLOCKS)
            MarkBadBlock();
        else
            m_BadBlocksWritten.marked = ALL_WRITTEN;
    }
    return PreProgVeriBlocks();
}

int StdNand::ProgramWindow(ImagePageInfo& window)
{
    const ENGINE_E engine = EngineFor(window);
    if (engine == ENGINE_STREAM)
        return PV_TW(window, AlgorithmTypes::PROGRAM);
    return engine == ENGINE_CPU ? Program_Std(window) : Program_SM(window);
}

int StdNand::Program_Std(ImagePageInfo& window)
{
    const BlockRange range(window, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf("StdNand::Program() blk %d to %d (same as paging end block)\n", range.first,
              range.window_end - 1);

    int result = ResetDevice() != 0 ? ALG_RESULT_PROGRAM_FAIL : ALG_RESULT_OK;
    ChipSelect();
    m_bImageMarkChecked = false;
    if (result == ALG_RESULT_OK)
        result = ProgramBlocks(window, range, ENGINE_CPU);
    result = ClosePass(result, ALG_RESULT_PROGRAM_FAIL);
    m_bImageMarkChecked = result == ALG_RESULT_OK;
    return result;
}

int StdNand::Program_SM(ImagePageInfo& window)
{
    const BlockRange range(window, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf("StdNand::Program_SM() blk %d to %d (paging end block is %d)\n", range.first,
              range.end - 1, range.window_end - 1);
    if (range.Empty())
        return ALG_RESULT_OK;

    int result = OpenSequencerPass(ALG_RESULT_PROGRAM_FAIL);
    m_NandAPI_p->SM_SetInterleavedVerify(m_bVerifyAfterProg);
    if (result == ALG_RESULT_OK)
        result = ProgramBlocks(window, range, ENGINE_SEQUENCER);
    return ClosePass(result, ALG_RESULT_PROGRAM_FAIL);
}

int StdNand::ProgramBlocks(ImagePageInfo& window, const BlockRange& range, ENGINE_E engine)
{
    for (uint32_t block = range.first; block < range.end; ++block) {
        if (StopRequested())
            return ALG_RESULT_ABORTED;
        if (!IsBlockSelected(block, engine))
            continue;

        const BlockPlace place = OpenBlock(block);
        int result = EraseOwnBlock(block, place, engine,
                                   [&] { CheckBeforeErase(window, block, place, engine); });
        if (result == ALG_RESULT_OK)
            result = engine == ENGINE_CPU ? ProgramOnDies_Std(window, block, place)
                                          : ProgramOnDies_SM(window, block, place);
        if (result != ALG_RESULT_OK)
            return ALG_RESULT_PROGRAM_FAIL;
    }
    return ProgStatusCheck();
}

// The CPU leaves the status of a block's last page in the parts until it starts the next page.
// Only the die and the sockets that ran the page can tell it, so it is read before they change.
int StdNand::ProgramOnDies_Std(ImagePageInfo& window, uint32_t block, const BlockPlace& place)
{
    const auto collect_status = [&] { return GetProgResult(block, place.die_blocks, 0); };

    if ((DieCount() > 1 || place.Unmapped() != 0) && collect_status() != ALG_RESULT_OK)
        return ALG_RESULT_PROGRAM_FAIL;
    if (!RejectUnmappedData(AlgorithmTypes::PROGRAM, window, block, place))
        return ALG_RESULT_PROGRAM_FAIL;

    uint8_t waiting = ALL_SOCKETS & ~place.Unmapped();
    return ForEachDieOf(place, [&] {
        waiting &= ~ActiveSockets();
        const int result = ProgramBlock_Std(window, block, place.die_blocks);
        const bool another_die = (waiting & LiveSockets()) != 0;
        return result == ALG_RESULT_OK && another_die ? collect_status() : result;
    });
}

int StdNand::ProgramOnDies_SM(ImagePageInfo& window, uint32_t block, const BlockPlace& place)
{
    if (!RejectUnmappedData(AlgorithmTypes::PROGRAM, window, block, place))
        return ALG_RESULT_PROGRAM_FAIL;
    return ForEachDieOf(place, [&] { return ProgramBlock_SM(window, block, place.die_blocks); });
}
