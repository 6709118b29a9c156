// Blank check: every block that the job will program must read erased, main and spare area. The
// CPU compares word by word; the sequencer compares whole pages with one erased page in block RAM.
#include "module/stdnand/StdNand.h"

#include "platform/console.h"

using AlgorithmTypes::BLANKCHECK;

// Runs the engine that fits the job, then the OTP check if there is OTP data, then a reset of all
// dies. Each step needs the one before to have passed, so the first failure is the one reported.
int StdNand::BlankCheck()
{
    SwitchToDie(0);
    int result = UsesSequencer() ? BlankCheck_SM() : BlankCheck_Std();
    if (result == ALG_RESULT_OK && m_OTPInfo_p != nullptr)
        result = BlankCheckOTP();
    if (result == ALG_RESULT_OK && ResetDevice() != 0)
        result = ALG_RESULT_BLANK_FAIL;
    return result;
}

// Some schemes have blocks checked only on the sockets to which they give data for page 0. They
// are asked through a window of zeros, as there is no image yet.
std::optional<BlockWindow> StdNand::BlankCheckSteering() const
{
    // Without a window BlankCheckBlocks takes all sockets for each block.
    if (!m_bb_mgr_p->BBMDisturbBlankCheck())
        return std::nullopt;
    return TakeBlockWindow();
}

uint8_t StdNand::SocketsToBlankCheck(const BlockWindow& steering, uint32_t block)
{
    // A copy for this one call, so nothing that the scheme does to it carries over to the next
    // block. Only the choice of sockets is used; the data is not compared with anything.
    ImagePageInfo window = steering.At(block);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* data[MAX_SOCKET_NUM] = {};
    m_bb_mgr_p->PageDataGet(block, 0, mode, data, window);
    return CheckDutlife(mode, data) & ALL_SOCKETS;
}

// The walk that both engines share; `check` is the engine's test of one page. It stops at the
// first result other than ALG_RESULT_OK.
int StdNand::BlankCheckBlocks(const std::optional<BlockWindow>& steering, uint32_t first_sector,
                              uint32_t pages, PageCheck check)
{
    const uint32_t blocks = m_bb_mgr_p->NumBlocksProgGet();
    int result = ALG_RESULT_OK;
    for (uint32_t block = 0; block < blocks && result == ALG_RESULT_OK; ++block) {
        if (!m_FlashAPI_p->SectorEnableGet(SECTOR_PROGRAM, first_sector + block))
            continue;
        // Asked once per block, so a stop takes effect only after the current block is finished on
        // all its dies.
        if (StopRequested())
            return ALG_RESULT_ABORTED;

        const uint8_t sockets = steering ? SocketsToBlankCheck(*steering, block) : ALL_SOCKETS;
        if (sockets == 0)
            continue;
        const BlockPlace place = PlaceOf(block);
        // Narrows the active sockets for this block only; the scope ends with the loop pass,
        // before the next block chooses its own.
        const SocketScope checked(*this, sockets & ~SocketsLeftToProgram(place));
        result = ForEachDieOf(place, [&] {
            int page_result = ALG_RESULT_OK;
            for (uint32_t page = 0; page < pages && page_result == ALG_RESULT_OK; ++page)
                page_result = (this->*check)(block, place.die_blocks, page);
            return page_result;
        });
    }
    return result;
}

int StdNand::BlankCheck_Std()
{
    dbgprintf("StdNand::BlankCheck_Std()\n");
    const auto steering = BlankCheckSteering();
    SwitchToDie(0);
    ChipSelect();
    const int result = BlankCheckBlocks(steering, static_cast<uint32_t>(m_StartBlock),
                                        m_PagesPerBlk, &StdNand::BlankCheckPage_Std);
    // A failed reset replaces whatever the walk found, even an abort or a blank failure.
    return ResetDevice() != 0 ? ALG_RESULT_DEVICE_TIMEOUT : result;
}

int StdNand::BlankCheckPage_Std(uint32_t block, const uint32_t* die_blocks, uint32_t page)
{
    // A page that never gets ready counts as not blank.
    if (ReadPage(block, die_blocks, page, READ_PLAIN) != READ_READY)
        return ALG_RESULT_BLANK_FAIL;
    return CompareWithBlank(DeviceAddrCompute(block, page), m_PageWords);
}

// A failure is reported at the address plus the index of the word.
int StdNand::CompareWithBlank(uint32_t address, uint32_t words)
{
    // Must follow the page read: its ready waits leave their own value and mask in the compare
    // registers.
    SetCompareMask(m_DataCompMask);
    SetCompare(ERASED_WORD);
    for (uint32_t word = 0; word < words; ++word) {
        const auto differing = static_cast<uint8_t>(GangRead());
        // MisCompare answers zero once no socket is left. With 0x05 the first and third sockets
        // are reported, and the others go on to the next word. Word 3 of a page at 0x1000 is
        // reported at 0x1003.
        if (differing != 0 && !MisCompare(BLANKCHECK, differing, address + word, ERASED_WORD))
            return ALG_RESULT_BLANK_FAIL;
    }
    return ALG_RESULT_OK;
}

int StdNand::BlankCheck_SM()
{
    dbgprintf("StdNand::BlankCheck_SM()\n");
    const auto steering = BlankCheckSteering();
    // With 64 pages per block and a stride of 2, pages 0 to 31 are checked.
    const uint32_t pages = m_PagesPerBlk / m_VerifyStride;
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", pages);

    const bool reset_failed = ResetDevice() != 0;
    // Asked before the reset result is looked at, so a stop wins over a failed reset.
    if (StopRequested())
        return ALG_RESULT_ABORTED;
    if (reset_failed)
        return ALG_RESULT_BLANK_FAIL;

    // The copy moves whole 32-bit words.
    constexpr uint32_t COPY_SLACK = 10;
    ArmBlankCheckSequencer();
    // The slack is filled as erased too: a page of 2114 bytes is copied as 2116, and the last two
    // must still lie inside the buffer. This one copy serves every page of the walk.
    m_NandAPI_p->CopyData2BRAM(TakeBuffer<uint8_t>(m_PageBytes + COPY_SLACK, ERASED_BYTE).data(),
                               false, m_PageBytes);
    ArmBlankCheckSequencer();

    const int result = BlankCheckBlocks(steering, 0, pages, &StdNand::BlankCheckPage_SM);
    // The CPU needs the bus back before the reset, whose commands it sends itself.
    m_NandAPI_p->SM_ResetSwitchMask();
    return ResetDevice() != 0 ? ALG_RESULT_BLANK_FAIL : result;
}

void StdNand::ArmBlankCheckSequencer()
{
    GangRead();
    // Needed because ResetDevice leaves the parts deselected.
    ChipSelect();
    m_NandAPI_p->SM_Clear();
    m_NandAPI_p->SM_SetSwitchMask(NANDHardwareAPI::BRAM_MUX_SEQUENCER,
                                  NANDHardwareAPI::DATA_INPUT_CPU);
    SetCompareMask(m_DataCompMask);
}

int StdNand::BlankCheckPage_SM(uint32_t block, const uint32_t* die_blocks, uint32_t page)
{
    uint32_t address[MAX_ADDRESS_CYCLES];
    // Each socket has its own byte in an address word, so the parts can look at different blocks
    // in the same compare.
    GenerateDevAddr(die_blocks, page, address);
    m_NandAPI_p->SM_SetNandAddr(address, false);
    m_NandAPI_p->SM_DataCompareBuff8(m_PageWords, false, true);

    const uint8_t failed = m_NandAPI_p->SM_VerData_GetResult();
    if (failed == 0)
        return ALG_RESULT_OK;
    dbgprintf("BlankCheck fail, blk %d, page %d\n", block, page);
    // The sequencer answers only which sockets failed, so the report names the start of the page,
    // not the word as CompareWithBlank does.
    const bool any_left =
        MisCompare(BLANKCHECK, failed, DeviceAddrCompute(block, page), ERASED_WORD);
    return any_left ? ALG_RESULT_OK : ALG_RESULT_BLANK_FAIL;
}
