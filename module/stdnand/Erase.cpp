// Erase, in two styles: every device block, sparing each socket's bad ones, or only the scheme's
// image blocks, wherever it has put them.
#include "module/stdnand/StdNand.h"

#include "platform/console.h"
#include "platform/timing.h"

namespace {

constexpr uint32_t ERASE_POLL_PAUSE_TURNS = 100;

} // namespace

int StdNand::Erase()
{
    SwitchToDie(0);
    if (HasFlag4(RSV4_BBM_STYLE_ERASE) || m_bb_mgr_p->NeedBBMStyleErase())
        return EraseUsingBBM();
    return EraseFullDevice();
}

// Blocks past the image's are the room for skipping: the firmware's selection does not cover them.
int StdNand::EraseFullDevice()
{
    dbgprintf("StdNand::EraseFullDevice()\n");
    const uint32_t image_blocks = m_bb_mgr_p->NumBlocksProgGet();
    ChipDeselect();
    const int result = EndErasePass(ForEachDeviceBlock([&](uint32_t block) -> int {
        const bool selected = block >= image_blocks ||
                              m_FlashAPI_p->SectorEnableGet(SECTOR_ERASE, block + m_StartBlock);
        return selected ? EraseDeviceBlock(block) : ALG_RESULT_OK;
    }));
    SwitchToDie(0);
    return result;
}

// Erasing a bad block loses its factory mark for good. Only a job without a scheme does that.
int StdNand::EraseDeviceBlock(uint32_t block)
{
    if (StopRequested())
        return ALG_RESULT_ABORTED;
    const SocketScope good(*this, m_BBSchemeId == SCHEME_NONE ? ALL_SOCKETS : ~BadSockets(block));
    const BlockPlace place = PlaceOfDeviceBlock(block);
    return EraseBlock(block, place.die_blocks, place.phys);
}

// A scheme that asks for this style itself may put a block of its own onto a block that reads as
// bad: its target looks there, so the program writes the block whatever its mark says. The erase
// leaves such a block to the program, which erases it just before writing it; a job that only
// erases keeps the mark.
int StdNand::EraseUsingBBM()
{
    dbgprintf("StdNand::EraseUsingBBM()\n");
    const uint32_t blocks = m_bb_mgr_p->NumBlocksProgGet();
    ChipSelect();
    m_bMarkedBlocksLeftToProgram = false;
    int result = ALG_RESULT_OK;
    for (uint32_t block = 0; block < blocks && result == ALG_RESULT_OK; ++block) {
        if (!m_FlashAPI_p->SectorEnableGet(SECTOR_ERASE, block + m_StartBlock))
            continue;
        if (StopRequested())
            return EndErasePass(ALG_RESULT_ABORTED);
        const BlockPlace place = PlaceOf(block);
        const uint8_t bad = BadSocketsAt(place);
        m_bMarkedBlocksLeftToProgram |= bad != 0 && m_bb_mgr_p->NeedBBMStyleErase() != 0;
        result = EraseOnSockets(block, place, ~bad);
    }
    return EndErasePass(result);
}

int StdNand::EraseOnSockets(uint32_t block, const BlockPlace& place, uint8_t sockets)
{
    const SocketScope erased(*this, sockets);
    return ForEachDieOf(place, [&] { return EraseBlock(block, place.die_blocks, place.phys); });
}

// The sockets on which a scheme has put the block onto one of their bad blocks: erasing it there
// would lose the mark for good. Only a job without a scheme erases them.
uint8_t StdNand::BadSocketsAt(const BlockPlace& place) const
{
    if (m_BBSchemeId == SCHEME_NONE)
        return 0;
    uint8_t bad = 0;
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (place.dies[s] != NO_DIE && IsBlockBad(s, place.phys[s]))
            bad |= 1 << s;
    }
    return bad;
}

// The blank check passes over them, for they are erased only now.
uint8_t StdNand::SocketsLeftToProgram(const BlockPlace& place) const
{
    return m_bMarkedBlocksLeftToProgram ? BadSocketsAt(place) : 0;
}

// The sockets on which a program pass erases the block itself, just before it writes it.
uint8_t StdNand::OwnBadSockets(uint32_t block, const BlockPlace& place, ENGINE_E engine) const
{
    return ErasesToProgram(block, engine) ? BadSocketsAt(place) : 0;
}

bool StdNand::ErasesToProgram(uint32_t block, ENGINE_E engine) const
{
    return m_bMarkedBlocksLeftToProgram &&
           m_FlashAPI_p->SectorEnableGet(SECTOR_ERASE, block + m_StartBlock) != 0 &&
           IsBlockSelected(block, engine);
}

// The page before is collected first, for the erase would replace its status.
int StdNand::EraseOwnBlockOn(uint32_t block, const BlockPlace& place, uint8_t sockets,
                             ENGINE_E engine)
{
    if (engine == ENGINE_CPU && GetProgResult(block, place.die_blocks, 0) != ALG_RESULT_OK)
        return ALG_RESULT_PROGRAM_FAIL;

    dbgprintf("StdNand::EraseOwnBlock(): logblock = #%d\n", block);
    const int result = EndErasePass(EraseOnSockets(block, place, sockets));
    SwitchToDie(0);
    ChipSelect();
    return result;
}

namespace {

constexpr auto NO_STEP = [](const auto&, const auto&) { return ALG_RESULT_OK; };

} // namespace

void StdNand::CheckBeforeErase(ImagePageInfo& window, uint32_t block, const BlockPlace& place,
                               ENGINE_E engine)
{
    ForEachPageToProgram(window, block, place.die_blocks, engine, NO_STEP);
}

// A socket's own page is probed here, and not again in the pass.
void StdNand::CheckStreamedBeforeErase(ImagePageInfo& window, uint32_t block,
                                       const BlockPlace& place)
{
    ForEachStreamedPage(window, block, place.die_blocks, true, NO_STEP);
}

FirmwareBuffer<uint8_t> StdNand::OwnBlockHomes()
{
    if (!m_bMarkedBlocksLeftToProgram)
        return {};
    auto homes = TakeBuffer<uint8_t>(m_DevBlocks, 0);
    const ENGINE_E engine = UsesSequencer() ? ENGINE_SEQUENCER : ENGINE_CPU;
    for (uint32_t block = 0; block < m_bb_mgr_p->NumBlocksProgGet(); ++block) {
        if (!ErasesToProgram(block, engine))
            continue;
        const BlockPlace place = PlaceOf(block);
        const uint8_t own = BadSocketsAt(place);
        for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (HasSocket(own, s) && place.phys[s] < homes.size())
                homes[place.phys[s]] |= 1 << s;
        }
    }
    return homes;
}

int StdNand::EndErasePass(int result)
{
    const bool reset_failed = HasFlag3(RSV3_RESET_AFTER_ERASE_PASS) && ResetDevice() != 0;
    return reset_failed ? ALG_RESULT_ERASE_FAIL : result;
}

// False when no socket is left.
bool StdNand::StartErase(uint32_t block, const uint32_t* die_blocks)
{
    if (BlkAddSet(ERASE_SETUP, false, block, die_blocks, 0, m_read_timeout, true) != 0)
        return false;
    Command(ERASE_CONFIRM);
    platform::Spin(SETTLE_TURNS);
    return true;
}

int StdNand::EraseBlock(uint32_t block, const uint32_t* die_blocks, const uint32_t*)
{
    ChipPulse();
    if (!StartErase(block, die_blocks))
        return ALG_RESULT_ERASE_FAIL;

    ExpectGoodStatus();
    const uint8_t failed = PollStatus(m_DevParms_p->erase_timeout, false, ERASE_POLL_PAUSE_TURNS);
    if (failed != 0) {
        dbgprintf(
            "StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, DUT4=#%d\n",
            block, die_blocks[0], die_blocks[1], die_blocks[2], die_blocks[3]);
        if (!MisCompare(AlgorithmTypes::ERASE, failed, DeviceAddrCompute(block, 0), CompareValue()))
            return ALG_RESULT_ERASE_FAIL;
    }

    if (HasFlag3(RSV3_RESET_AFTER_ERASE_PASS))
        return ALG_RESULT_OK;
    const bool reset_failed = ResetDie() != 0;
    ChipDeselect();
    return reset_failed ? ALG_RESULT_ERASE_FAIL : ALG_RESULT_OK;
}
