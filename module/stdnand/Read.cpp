// Read: copies a part into a window of the image. Every socket gets the commands, each for its own
// block; the firmware chooses the one whose data comes back.
#include "module/stdnand/StdNand.h"

#include "module/frame/LM_Phapi.h"
#include "platform/console.h"

#include <algorithm>

int StdNand::Read(ImagePageInfo& window)
{
    const uint32_t window_end = window.beg_block + window.num_blocks;
    const uint32_t end = std::min(window_end, m_bb_mgr_p->NumBlocksReadGet());
    dbgprintf("StdNand::Read()  blk %d to %d (paging end block is %d)\n", window.beg_block, end - 1,
              window_end - 1);
    m_bReadDone = true;
    SwitchToDie(0);
    ChipSelect();

    int result = ALG_RESULT_OK;
    for (uint32_t block = window.beg_block; block < end && result == ALG_RESULT_OK; ++block) {
        if (StopRequested()) {
            result = ALG_RESULT_ABORTED;
            break;
        }
        const BlockPlace place = PlaceOf(block);
        result = ForEachDieOf(place, [&] { return ReadBlock(window, block, place.die_blocks); });
    }
    if (result == ALG_RESULT_OK && m_OTPInfo_p != nullptr)
        result = ReadOTP(window);

    m_FlashAPI_p->ReadPhaseNotify(READ_PHASE_COMMAND);
    if (ResetDevice() != 0)
        result = ALG_RESULT_DEVICE_TIMEOUT;
    m_FlashAPI_p->ReadPhaseNotify(READ_PHASE_DATA);

    if (result == ALG_RESULT_OK)
        m_bb_mgr_p->NewImageDataNotify();
    return result;
}

int StdNand::ReadBlock(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks)
{
    for (uint32_t page = 0; page < m_PagesPerBlk; ++page) {
        const uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(block, page);
        uint8_t* destination = nullptr;
        m_bb_mgr_p->PageDataGetRead(block, page, destination, window);
        if (destination == nullptr)
            continue;

        m_FlashAPI_p->ReadPhaseNotify(READ_PHASE_COMMAND);
        if (ReadPage(block, die_blocks, page, READ_CONFIRM_AGAIN) != READ_READY)
            return ALG_RESULT_DEVICE_TIMEOUT;
        m_FlashAPI_p->ReadPhaseNotify(READ_PHASE_DATA);
        ReadIfTakingPart(destination, words);
    }
    return ALG_RESULT_OK;
}

// The socket that is being read is suspended when its block is on another die, or on none.
void StdNand::ReadIfTakingPart(uint8_t* data, uint32_t words) const
{
    uint16_t dut = 0;
    LM_Phapi::Instance().ActiveReadDUTGet(dut);
    if (!HasSocket(m_DisabledDutMask, dut - 1))
        ReadData(data, words);
}
