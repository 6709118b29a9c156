// Turbo-Weave: programming and verifying a window that the firmware streams straight into the
// FPGA's page RAM. The CPU sees none of the image; it gives addresses and collects results.
//
// The firmware checks the stream as it first goes by. So the first pass over a window goes on
// whatever fails, and drains through the page RAM what it could not use.
//
// A block that has no place on a socket may only be erased there. The CPU has no other copy of the
// stream, so such a block is judged by its pages as they pass through the page RAM.
#include "module/stdnand/PageStream.h"
#include "module/stdnand/Pipeline.h"
#include "platform/console.h"

struct StdNand::StreamPass {
    ImagePageInfo& window;
    DEV_OP_E op;
    const char* name;
    int failure;
    bool first; // over this part of the stream
    PageStream stream;

    // The live sockets on which the block in hand has no place, and those of them for which it
    // has more than erased bytes.
    uint8_t unplaced = 0;
    uint8_t losing = 0;

    bool LooksAtData() const { return losing != unplaced; }
    // Where pages are copied out of the page RAM.
    uint8_t* Scratch() const { return window.beg_data_p; }

    // Of the page in the page RAM, whose copy in Scratch() is the data of a page for all sockets.
    void LookAt(const PageData& content, uint32_t bytes)
    {
        if (content.IsGang())
            losing |= IsBlank({Scratch(), bytes}) ? 0 : unplaced;
        else
            losing |= content.SocketsWithData(unplaced, bytes);
    }
};

namespace {

const char* PassName(AlgorithmTypes::DEV_OP_E op)
{
    switch (op) {
    case AlgorithmTypes::PROGRAM:
        return "Program";
    case AlgorithmTypes::VERIFY:
        return "Verify ";
    case AlgorithmTypes::BLANKCHECK:
        return "Blank  ";
    default:
        return nullptr;
    }
}

uint64_t StreamPositionOf(const ImagePageInfo& window)
{
    if (window.stream_offset != STREAM_OFFSET_NONE)
        return window.stream_offset;
    return uint64_t{window.beg_offset_hi} << 32 | window.beg_offset;
}

int StreamCommand(FlashProgAPI& api, MASS_STORAGE_CMD_E command, uint64_t position)
{
    uint64_t state = MASS_STORAGE_READY;
    uint64_t extra = 0;
    return api.MassStorageCtrl(command, &state, &position, &extra);
}

} // namespace

int StdNand::PV_TW(ImagePageInfo& window, DEV_OP_E op)
{
    const char* name = PassName(op);
    if (name == nullptr)
        Raise(ALG_ERROR_ASSERT, ThisLine());
    const int failure =
        op == AlgorithmTypes::PROGRAM ? ALG_RESULT_PROGRAM_FAIL : ALG_RESULT_VERIFY_FAIL;

    const BlockRange range(window, ComparableBlocks());
    dbgprintf("StdNand::PV_TW runs blk %d to %d (paging end block is %d)\n", range.first,
              range.end - 1, range.window_end - 1);

    const uint64_t position = StreamPositionOf(window);
    TW_Seek(position);
    StreamPass pass{.window = window,
                    .op = op,
                    .name = name,
                    .failure = failure,
                    .first = position != m_TWStreamPos,
                    .stream = PageStream(*m_NandAPI_p, m_PageBytes, m_PagesPerBlk)};

    int result = StreamBlocks(pass, range, OpenSequencerPass(failure));

    const uint64_t requested = pass.stream.Close();
    m_TWStreamPos = position;
    if (requested > 0)
        StreamCommand(*m_FlashAPI_p, MASS_STORAGE_REPORT, position + requested);

    if (result == ALG_RESULT_OK)
        result = ProgStatusCheck();
    return ClosePass(result, failure);
}

void StdNand::TW_Seek(uint64_t position)
{
    m_NandAPI_p->SD_MassStorageWaitDone();

    uint64_t state = 0;
    uint64_t current = 0;
    uint64_t extra = 0;
    m_FlashAPI_p->MassStorageCtrl(MASS_STORAGE_GET, &state, &current, &extra);
    if (state != MASS_STORAGE_READY)
        Raise(ALG_ERROR_INCOMPATIBLE, ThisLine());
    if (current == position)
        return;

    dbgprintf("StdNand::PV_TW: runnning Seek\n");
    if (StreamCommand(*m_FlashAPI_p, MASS_STORAGE_SEEK, position) == 0)
        Raise(ALG_ERROR_TW_SEEK, ThisLine());
}

// `result` is what the pass has come to so far. The stream holds only the selected blocks.
int StdNand::StreamBlocks(StreamPass& pass, const BlockRange& range, int result)
{
    if (!range.Empty())
        dbgprintf("StdNand::%s_TW() blk %d to %d\n", pass.name, range.first, range.end - 1);

    uint32_t block = range.first;
    for (; block < range.end && result == ALG_RESULT_OK; ++block) {
        if (StopRequested()) {
            result = ALG_RESULT_ABORTED;
            break;
        }
        if (IsBlockSelected(block, ENGINE_STREAM))
            result = StreamBlock(pass, block);
    }

    if (pass.first && block < range.window_end) {
        dbgprintf("StdNand::%s_TW() blk %d to %d - Calc CRC\n", pass.name, block,
                  range.window_end - 1);
        for (; block < range.window_end; ++block)
            FinishStreamedBlock(pass, block);
    }
    return result;
}

int StdNand::StreamBlock(StreamPass& pass, uint32_t block)
{
    if (pass.op == AlgorithmTypes::VERIFY)
        SetPageAndBlockBudgets(block);
    const BlockPlace place = OpenBlock(block);

    // A block that the program erases itself has its pages probed before the erase. They are not
    // probed again: the firmware may refuse a second probe's buffer, and by then the mark is gone.
    const bool own =
        pass.op == AlgorithmTypes::PROGRAM && OwnBadSockets(block, place, ENGINE_STREAM) != 0;

    pass.unplaced = place.Unmapped() & LiveSockets();
    pass.losing = 0;
    int result = own ? EraseOwnBlock(block, place, ENGINE_STREAM,
                                     [&] { CheckStreamedBeforeErase(pass.window, block, place); })
                     : ALG_RESULT_OK;
    if (result == ALG_RESULT_OK)
        result =
            ForEachDieOf(place, [&] { return StreamPages(pass, !own, block, place.die_blocks); });
    else
        result = pass.failure;

    // Pages are left over when the block stopped early, or no socket had a place for it.
    if (result == ALG_RESULT_OK || pass.first)
        FinishStreamedBlock(pass, block);
    if (!FailUnmapped(pass.op, block, pass.losing) && !pass.first && result == ALG_RESULT_OK)
        result = pass.failure;
    pass.unplaced = pass.losing = 0;
    return result;
}

// Drains what is left of the block through the page RAM.
void StdNand::FinishStreamedBlock(StreamPass& pass, uint32_t block)
{
    for (PageStream& stream = pass.stream; !stream.BlockDone(); stream.Advance()) {
        stream.Request();
        stream.CopyPage(pass.Scratch(), true);
        if (pass.LooksAtData())
            pass.LookAt(FetchPage(pass.window, block, stream.Page()), m_PageBytes);
    }
    if (!pass.stream.EndBlock())
        Raise(ALG_ERROR_ASSERT, ThisLine(),
              "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
}

int StdNand::StreamPages(StreamPass& pass, bool probe, uint32_t block, const uint32_t* die_blocks)
{
    GangRead();
    Pipeline pipeline(*this, ENGINE_STREAM);
    pass.stream.Request();

    const int ended = ForEachStreamedPage(
        pass.window, block, die_blocks, probe, [&](const PageAt& at, const PageData& content) {
            pipeline.LoadAddress(at);
            int result = CollectStreamedPage(pass, pipeline, block, false);
            m_NandAPI_p->SD_MassStorageWaitDone();
            if (pass.LooksAtData()) {
                if (content.IsGang())
                    pass.stream.CopyPage(pass.Scratch(), false);
                pass.LookAt(content, m_PageBytes);
            }
            if (result == ALG_RESULT_OK)
                result = StartStreamedPage(pass, pipeline, at, content);
            if (result == ALG_RESULT_OK) {
                pass.stream.Advance();
                pipeline.SwitchSlot();
            }
            return result;
        });
    return ended != ALG_RESULT_OK ? ended : CollectStreamedPage(pass, pipeline, block, true);
}

int StdNand::StartStreamedPage(StreamPass& pass, Pipeline& pipeline, const PageAt& at,
                               const PageData& content)
{
    const bool verifying = pass.op == AlgorithmTypes::VERIFY;
    if (content.IsGang()) {
        m_NandAPI_p->TW_StartOp(pass.op, verifying ? ComparedWords(content) : content.words,
                                pass.stream.PageAddress(), true, pass.first, pipeline.SecondSlot());
        PageStarted(RUNS_ON_SEQUENCER);
        pipeline.SetPending(at.page);
        return ALG_RESULT_OK;
    }

    return pipeline.LendToCpu(content, [&]() -> int {
        if (verifying)
            return ReadAndCompare(at, content, READ_CONFIRM_AGAIN);
        if (pass.op == AlgorithmTypes::PROGRAM) {
            ProgramPageBetween(at, content);
            pipeline.SetPending(at.page);
        }
        return ALG_RESULT_OK;
    });
}

// Waits for the page that was started last, and reports it under its own address.
int StdNand::CollectStreamedPage(StreamPass& pass, Pipeline& pipeline, uint32_t block, bool last)
{
    const std::optional<uint32_t> page = pipeline.TakePending();
    if (!page)
        return ALG_RESULT_OK;

    uint8_t failed = m_NandAPI_p->SM_VerData_GetResult() | std::exchange(m_CpuPageFailures, 0);
    PageCollected(RUNS_ON_SEQUENCER);
    if (pass.op == AlgorithmTypes::VERIFY)
        failed = ProcessVerifyBitFail(block, *page, failed, nullptr);
    if (failed == 0)
        return ALG_RESULT_OK;

    dbgprintf(last ? "Final Prog/Verify fail @ blk %d, page %d\n"
                   : "Prog/Verify fail @ blk %d, page %d\n",
              block, *page);
    const bool sockets_left =
        m_FlashAPI_p->SocketFailSet(pass.op, failed, DeviceAddrCompute(block, *page), 0) != 0 ||
        m_DisabledDutMask != 0;
    return sockets_left || pass.first ? ALG_RESULT_OK : pass.failure;
}
