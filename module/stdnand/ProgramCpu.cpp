// Programming by CPU cycles, and the program status of all engines.
//
// A part programs while the next page is prepared: its status is read just before that page is
// started, and a failure carries that page's address, not its own.
#include "module/stdnand/StdNand.h"
#include "platform/console.h"
#include "platform/timing.h"

// Also for the pre-programmed blocks, which go by the marks that the last CPU-driven pass found.
int StdNand::ProgramBlock_Std(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks)
{
    return ForEachPageToProgram(
        window, block, die_blocks, ENGINE_CPU,
        [&](const PageAt& at, const PageData& content) { return ProgramPage_Std(at, content); });
}

int StdNand::ProgramPage_Std(const PageAt& at, const PageData& content)
{
    const auto collect_status = [&] { return GetProgResult(at.block, at.die_blocks, at.page); };

    if (const int result = collect_status())
        return result;

    return OnSocketsOf(content, [&] {
        const int result = WritePage(at, content);
        const bool status_now = result == ALG_RESULT_OK && HasFlag2(RSV2_STATUS_EACH_PAGE);
        return status_now ? collect_status() : result;
    });
}

// Leaves the parts programming.
int StdNand::WritePage(const PageAt& at, const PageData& content)
{
    if (BlkAddSet(PROGRAM_SETUP, false, at.block, at.die_blocks, at.page, ProgramPolls()) != 0)
        return RESULT_PARTS_BUSY;

    if (content.IsGang())
        PageProgramGang(content.data[0], content.words);
    else
        PageProgramSet(content.data, content.words);
    ConfirmProgram();
    return ALG_RESULT_OK;
}

void StdNand::PageProgramSet(const uint8_t* const* data, uint32_t words) const
{
    for (uint32_t index = 0; index < words; ++index)
        m_NandAPI_p->PerSocketWrite(SocketWordsAt(data, index));
}

// A socket without data is suspended, so its value goes nowhere.
NANDHardwareAPI::SocketUnits StdNand::SocketWordsAt(const uint8_t* const* data,
                                                    uint32_t index) const
{
    NANDHardwareAPI::SocketUnits words = {};
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (data[s] != nullptr)
            words[s] = WordAt(data[s], index);
    }
    return words;
}

// Collects the status of the page programmed last, from whoever ran it.
int StdNand::GetProgResult(uint32_t block, const uint32_t* /*die_blocks*/, uint32_t page)
{
    ExpectGoodStatus();

    uint8_t failed = 0;
    if (m_bSequencerHasBus) {
        failed = m_NandAPI_p->SM_ProgData_GetResult() | std::exchange(m_CpuPageFailures, 0);
        PageCollected(RUNS_ON_SEQUENCER);
    } else {
        platform::Spin(SETTLE_TURNS * m_uSdelayBusyPoll);
        failed = PollStatus(ProgramPolls());
    }

    if (failed != 0)
        dbgprintf("Program fail, log_blk %d, page %d\n", block, page);
    return ReportProgramFailure(failed, DeviceAddrCompute(block, page));
}

// The same when no page follows, whose address a failure could carry.
int StdNand::ProgStatusCheck()
{
    ExpectGoodStatus();
    return ReportProgramFailure(PollStatus(ProgramPolls()), 0);
}

int StdNand::ReportProgramFailure(uint8_t sockets, uint32_t address)
{
    if (sockets == 0 || MisCompare(AlgorithmTypes::PROGRAM, sockets, address, CompareValue()) != 0)
        return ALG_RESULT_OK;
    return ALG_RESULT_PROGRAM_FAIL;
}
