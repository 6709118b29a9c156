// The power cycle. Power-up ends with the scheme knowing every part's bad blocks; power-down checks
// that the job has left the marks as they were, and switches the supplies off whatever went wrong.
#include "module/stdnand/StdNand.h"

#include "module/frame/Text.h"
#include "module/include/Adapters.h"
#include "module/stdnand/Finally.h"
#include "platform/console.h"
#include "platform/kernel.h"
#include "platform/timing.h"

#include <algorithm>

namespace {

constexpr uint32_t SUPPLY_SETTLE_TURNS = 10000;
constexpr uint32_t POWER_ON_RESET_MS = 10;
constexpr uint32_t WRITE_PROTECT_SETTLE_TURNS = 1000;
constexpr int SAFETY_ID_READS = 256;

// The last argument of the supply operations.
constexpr int LATER = 0;
constexpr int APPLY_ALL = 1;

} // namespace

void StdNand::PowerUp()
{
    dbgprintf("StdNand::PowerUp()\n");
    if (!m_bInitialized)
        Raise(ALG_ERROR_SETUP, ThisLine(), "Initialization failed");
    SetUpPrePowerUp();

    m_bPowered = true;
    if (HasFlag4(RSV4_VIH_FIRST)) {
        m_FlashAPI_p->VihSet(m_DevParms_p->voltage_vih, LATER);
        m_FlashAPI_p->VccSet(m_DevParms_p->voltage_vcc, LATER);
    } else {
        m_FlashAPI_p->VccSet(m_DevParms_p->voltage_vcc, LATER);
        m_FlashAPI_p->VihSet(m_DevParms_p->voltage_vih, LATER);
    }
    m_FlashAPI_p->VppSet(m_DevParms_p->voltage_vpp, APPLY_ALL);

    SetUpPostPowerUp();
    m_TWStreamPos = NO_STREAM_POS;
}

void StdNand::SetUpPrePowerUp()
{
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_FirstCallFlags = NO_CALL_YET;
    m_BadBlocksWritten = {};
    m_bMarkedBlocksLeftToProgram = false;
    m_DisabledDutMask = 0;
    m_WantedDutMask = ALL_SOCKETS;
    m_ChipECCState = CHIP_ECC_UNKNOWN;
    std::ranges::fill(m_pdwErrorBitsAllowLeftInBlock, static_cast<int>(NO_ERROR_LIMIT));
    std::ranges::fill(m_pErrorBitsAllowLeftPerChip, m_ErrorBitsAllowedPerChip);
    for (auto& counts : m_BitErrorHistogram)
        std::ranges::fill(counts, 0);
    ClearBadBlockInfo();

    SetUpEngineAndPins();
    if (m_FlashAPI_p->PinExists(m_pinSE))
        m_FlashAPI_p->PinSet(m_pinSE, PIN_LEVEL_LOW, 0, 0);
    SetIdlePins(PIN_LEVEL_LOW);
}

void StdNand::SetUpPostPowerUp()
{
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    platform::Spin(SUPPLY_SETTLE_TURNS);
    SwitchToDie(0);
    SetIdlePins(PIN_LEVEL_HIGH);
    m_FlashAPI_p->PowerStateNotify(1);
    platform::delay(POWER_ON_RESET_MS);

    ResetDeviceOrRaise();
    if (!m_bSafetyIDCheckClosed)
        IDCheckLoop(SAFETY_ID_READS);
    FindBadBlocks();
    ReportBadBlocks();
    ResetDeviceOrRaise();
    PreProgVeriBlocksFlagRestore();
}

void StdNand::SetIdlePins(PIN_LEVEL_E write_protect) const
{
    m_FlashAPI_p->PinSet(PIN_WP, write_protect, 0, 0);
    if (!KeepsAdx19Undriven(m_DevParms_p->adapter_number))
        m_FlashAPI_p->PinSet(PIN_ADX19, PIN_LEVEL_LOW, 0, 0);
    ChipDeselect();
}

void StdNand::ResetDeviceOrRaise()
{
    if (ResetDevice() != 0)
        Raise(ALG_ERROR_SETUP, ThisLine(), "Unknown error calling ResetDie");
}

void StdNand::FindBadBlocks()
{
    m_bb_mgr_p->ResetVariantBeforeBBScan();
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p.data()) != 0)
        Raise(ALG_ERROR_SETUP, ThisLine(), "Unknown error calling BadBlockMemUpdate");

    m_NewBadBlocksMode =
        m_bb_mgr_p->GetBlocksToMarkBad(m_NewBadBlockCount_p, m_NewBadBlockList_p,
                                       m_NewBadBlockMarkData_p.data(), &m_NewBadBlockMarkPages);
    if (m_NewBadBlocksMode != NEW_BAD_BLOCKS_NONE) {
        if (m_InitialBadBlockInfo_p != nullptr)
            Raise(ALG_ERROR_SETUP, ThisLine(), "Memory Leak Detected");
        m_InitialBadBlockInfo_p = TakeHeapArray<uint8_t>(m_DevBlocks);
        if (m_InitialBadBlockInfo_p == nullptr)
            Raise(ALG_ERROR_SETUP, ThisLine(), "No Enough Memory!");
        std::ranges::copy(m_PrimaryBadBlockInfo_p, m_InitialBadBlockInfo_p.get());
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p.data());
    }
    m_bBadBlocksKnown = true;
}

void StdNand::ReportBadBlocks()
{
    m_bb_mgr_p->NewDevicesNotify();
    for (uint32_t block = 0; block < m_DevBlocks; ++block) {
        const uint8_t sockets = BadSockets(block);
        if (sockets != 0 && m_bb_mgr_p->ReportBadBlock(sockets, block) != 0)
            Raise(ALG_ERROR_SETUP, ThisLine(), "Unknown error calling ReportBadBlock");
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p.data());
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        Raise(ALG_ERROR_SETUP, ThisLine(),
              "unexpected number or position of bad blocks see eventlog");
}

void StdNand::PowerDown()
{
    dbgprintf("StdNand::PowerDown()\n");
    const Finally off{[&] { SwitchOff(); }};
    if (Setting("Debug Messages in Eventlog") != 0)
        PostBitErrorHistogram();
    if (m_bPowered && m_bInitialized)
        FinishPowerCycle();
}

void StdNand::PostBitErrorHistogram() const
{
    const auto& pages = m_BitErrorHistogram;
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        PostEvent(*m_FlashAPI_p, "BitErrors Skt%d-> 1:%03d 2:%03d 3:%03d 4:%03d\n", SocketNumber(s),
                  pages[0][s], pages[1][s], pages[2][s], pages[3][s]);
}

void StdNand::FinishPowerCycle()
{
    // An error may have ended an operation while the sequencer had the bus.
    if (m_NandAPI_p->SpeedUpInstalled()) {
        m_NandAPI_p->SM_ResetSwitchMask();
        m_NandAPI_p->SM_Clear();
    }
    SwitchToDie(0);
    ResetDevice();
    if (m_bBadBlocksKnown && m_bCheckBBMarkerInDataFile && !StopRequested())
        CheckMarksUnchanged();
}

void StdNand::CheckMarksUnchanged()
{
    if (BadBlockMemUpdate(m_SecondaryBadBlockInfo_p.data()) != 0)
        return;

    // New bad blocks show in the scan only where a program pass has marked them.
    if (m_NewBadBlocksMode == NEW_BAD_BLOCKS_ASSUME ||
        (m_NewBadBlocksMode == NEW_BAD_BLOCKS_MARK && m_bReadDone))
        AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p.data());
    m_bReadDone = false;

    const uint8_t active = ActiveSockets();
    uint8_t changed = 0;
    for (uint32_t block = 0; block < m_DevBlocks; ++block) {
        const uint8_t before = m_PrimaryBadBlockInfo_p[block];
        const uint8_t now = m_SecondaryBadBlockInfo_p[block];
        const uint8_t differing = (before ^ now) & active;
        if (differing != 0)
            PostEvent(*m_FlashAPI_p,
                      "Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", block,
                      before, now);
        changed |= differing;
    }
    if (changed != 0)
        MisCompare(AlgorithmTypes::READ, changed, 0, 0);
}

void StdNand::ClearBadBlockInfo()
{
    m_bBadBlocksKnown = false;
    m_PrimaryBadBlockInfo_p.Fill(0);
    m_SecondaryBadBlockInfo_p.Fill(0);
}

// Also runs after a failed Initialize, which may have left no engine and no scheme.
void StdNand::SwitchOff()
{
    ClearBadBlockInfo();
    m_InitialBadBlockInfo_p.reset();
    m_NewBadBlockMarkData_p.Fill(ERASED_BYTE);
    if (m_bSchemeReady)
        m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_NewBadBlockCount_p, m_NewBadBlockList_p);

    const bool engine_usable = m_bInitialized || m_bPowered;
    m_bPowered = false;
    if (engine_usable)
        ChipDeselect();
    m_FlashAPI_p->PinSet(PIN_WP, PIN_LEVEL_LOW, 0, 0);
    platform::Spin(WRITE_PROTECT_SETTLE_TURNS);

    m_FlashAPI_p->PowerStateNotify(0);
    m_FlashAPI_p->VccSet(0, LATER);
    m_FlashAPI_p->VppSet(0, LATER);
    m_FlashAPI_p->VihSet(0, APPLY_ALL);
    if (engine_usable && m_NandAPI_p->SpeedUpInstalled())
        m_NandAPI_p->TW_Reset();
}
