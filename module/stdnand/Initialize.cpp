// The set-up of a job: the settings (see docs/settings.md), the engine, the scheme and the working
// tables. It may run again for another job; engine object, scheme and tables are then kept.
#include "module/stdnand/StdNand.h"

#include "module/frame/BuildTime.h"
#include "module/frame/Text.h"
#include "platform/console.h"

#include <algorithm>

namespace {

constexpr uint16_t NO_MARK_MASK = 0xFFFF;
constexpr uint16_t EXTRA_ID_UNSET = 0xFFFF;
constexpr uint32_t BUSY_POLL_UNIT_US = 50;
constexpr uint32_t PRE_PROG_SLACK = 5;

// The sequencer counts a page's bit errors in 4 bits, or in 8 where it keeps records of them.
constexpr uint32_t MAX_ERROR_BITS_NARROW = 14;
constexpr uint32_t MAX_ERROR_BITS_WIDE = 254;
constexpr uint16_t FIRST_NAND_FPGA_VERSION = 0xF000;

} // namespace

void StdNand::Initialize()
{
    m_bInitialized = false;
    dbgprintf("*******StdNand was built at %s*******************\n", BUILD_TIME);
    if (!m_PrimaryBadBlockInfo_p)
        m_PrimaryBadBlockInfo_p = TakeBuffer<uint8_t>(
            m_DevBlocks, 0, "No enough memory m_PrimaryBadBlockInfo_p", FrozenLine(1504));
    if (!m_SecondaryBadBlockInfo_p)
        m_SecondaryBadBlockInfo_p = TakeBuffer<uint8_t>(
            m_DevBlocks, 0, "No enough memory m_SecondaryBadBlockInfo_p", FrozenLine(1513));

    FlashAlg::Initialize();
    InitEngine();
    ReadMarkSettings();
    SetUpBusyPollDelay();
    SetUpEngineAndPins();
    BuildScheme();

    m_FlashAPI_p->ParamStrGet(PARAM_JOB_INFO);
    m_bCheckBBMarkerInDataFile = Setting("Check BB Marker In DataFile", 1) != 0;
    ReadErrorBitSettings();
    ReadJobSettings();
    SetUpStatusReading();
    ReadVerifySettings();

    if (!m_NewBadBlockMarkData_p)
        m_NewBadBlockMarkData_p = TakeBuffer<uint8_t>(m_PageBytes, ERASED_BYTE);
    m_NewBadBlockMarkData_p.Fill(ERASED_BYTE);

    SetUpFreePageTables();
    ReadDetectionSettings();
    SetUpDies();
    PrintModes();
    SetUpPreProgramming();
    m_FlashAPI_p->EvtLogPost("While an addressed error report, The address is formatted as:\n");
    m_FlashAPI_p->EvtLogPost(
        "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");
    ReadSafetySettings();
    DecideOnStreaming();
    ReadExtraIDs();
    m_bInitialized = true;
}

void StdNand::InitEngine()
{
    if (m_NandAPI_p == nullptr)
        m_NandAPI_p = NANDHardwareAPI::CreateObj();
    if (m_NandAPI_p->Initialize(m_FlashAPI_p, m_bLegacyAdapter) != 0)
        Raise(ALG_ERROR_INCOMPATIBLE, FrozenLine(1525), "NandAPI initialize failed");
}

void StdNand::ReadMarkSettings()
{
    const uint32_t bad_max = Setting("BB: max allowed", m_DevBlocks);
    m_BlkBadMax = bad_max < m_DevBlocks ? bad_max : m_DefaultBlkBadMax;

    ReadMarkPosition();

    m_BBMarkCompMask = m_DataCompMask;
    const uint32_t mask = Setting("BB: mark mask", NO_MARK_MASK);
    if (mask != NO_MARK_MASK && IsWideBus() && !m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = static_cast<uint16_t>(mask);
        MaskSmallPageMarkCodes(m_BBMarkCompMask);
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", m_BlkBadMax,
              m_BadBlkmarkOffset, m_BBMarkCompMask);
}

void StdNand::ReadMarkPosition()
{
    auto& codes = default_BBmark_16bitsmallpage;
    codes = {BBMARK_CHK_WORD_ALL, 0, 0, 0, 0, 0, BBMARK_CHK_END};
    m_BadBlkmarkOffset = m_DefaultMarkOffset;

    const uint32_t position = Setting("BB: mark position", m_SpareWords);
    if (position >= m_SpareWords)
        return;
    m_BadBlkmarkOffset = position;
    if (IsWideSmallPage() && position < codes.size() - 1) {
        codes.fill(BBMARK_CHK_NONE);
        codes[position] = BBMARK_CHK_WORD_ALL;
        codes.back() = BBMARK_CHK_END;
    }
}

// The array has one check, and only the masks that a check code stands for change it.
void StdNand::MaskSmallPageMarkCodes(uint16_t mask)
{
    if (!IsWideSmallPage() || (mask != COMPARE_LOW_BYTE && mask != COMPARE_HIGH_BYTE))
        return;
    const uint16_t code = mask == COMPARE_LOW_BYTE ? BBMARK_CHK_LOBYTE_ALL : BBMARK_CHK_HIBYTE_ALL;
    std::ranges::replace(default_BBmark_16bitsmallpage, uint16_t{BBMARK_CHK_WORD_ALL}, code);
}

void StdNand::SetUpBusyPollDelay()
{
    const uint32_t exponent = FlagField(m_DevParms_p->reserved3, RSV3_BUSY_POLL_DELAY);
    m_uSdelayBusyPoll = (BUSY_POLL_UNIT_US << exponent) - BUSY_POLL_UNIT_US;
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", m_uSdelayBusyPoll);
}

void StdNand::InitAPIParams(NAND_API_PARMS* parms) const
{
    *parms = {};
    parms->PageSize = m_PageWords;
    parms->NumAddrBytes = AddressCycles();
    parms->DataWidth = m_DataWidth;
    parms->WaitStates = m_WaitStates;
    parms->TwoByteReadCmd = IsLargePage();
    parms->BusyPollDelay = m_uSdelayBusyPoll;
}

void StdNand::SetUpEngineAndPins()
{
    if (m_NandAPI_p->SpeedUpInstalled()) {
        NAND_API_PARMS parms;
        InitAPIParams(&parms);
        m_NandAPI_p->SetFPGADefaults();
        m_NandAPI_p->SM_InitNandParameters(&parms);
    }
    m_NandAPI_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
}

void StdNand::BuildScheme()
{
    BadBlockMgr::GetAllBBSchemes();
    if (m_bb_mgr_p == nullptr) {
        BadBlockMgr::BB_SCHEME_PARAMS params = {
            .dev_blocks = m_DevBlocks,
            .img_blocks = m_ImgBlocks,
            .pages_per_blk = m_PagesPerBlk,
            .blk_bad_max = m_BlkBadMax,
            .main_words = m_MainWords,
            .spare_words = m_SpareWords,
            .flash_api_p = m_FlashAPI_p,
            .data_width = m_DevParms_p->data_width,
            .die_area_start = static_cast<uint32_t>(m_DieAreaStart),
            .die_img_start = static_cast<uint32_t>(m_DieImgStart),
            .die_area_end = static_cast<uint32_t>(m_DieAreaEnd),
            .die_img_end = static_cast<uint32_t>(m_DieImgEnd),
            .dev_area_size = static_cast<uint32_t>(m_DevAreaSize),
        };
        m_bb_mgr_p = BadBlockMgr::Construct(&params, m_BBSchemeSFName);
        if (m_bb_mgr_p != nullptr) {
            if (const uint32_t offset = m_bb_mgr_p->GetBadBlockMarkOffset(); offset != 0)
                m_BadBlkmarkOffset = m_DefaultMarkOffset = static_cast<uint8_t>(offset);
            m_bb_mgr_p->Initialize();
            m_bb_mgr_p->NewImageDataNotify();
            m_bSchemeReady = true;
        }
    }
    if (!m_bSchemeReady)
        Raise(ALG_ERROR_SETUP, FrozenLine(1684), "Initialization failed");
}

void StdNand::ReadErrorBitSettings()
{
    m_PageErrorBitsAllowed = 0;
    if (m_FlashAPI_p->SFValueGet("Error bits allowed in one page", &m_PageErrorBitsAllowed))
        PostEvent(*m_FlashAPI_p, "Error bits allowed in one page=#%d", m_PageErrorBitsAllowed);
    m_PageErrorBitsLimit = m_PageErrorBitsAllowed;

    m_ErrorBitsAllowedPerChip = NO_ERROR_BIT_LIMIT;
    if (const uint32_t per_chip = Setting("Error bits allowed per chip"); per_chip != 0) {
        m_ErrorBitsAllowedPerChip = static_cast<int>(per_chip);
        PostEvent(*m_FlashAPI_p, "Error bits allowed per chip=#%d", per_chip);
    }

    const bool counts_wide =
        m_NandAPI_p->FpgaVersion() < FIRST_NAND_FPGA_VERSION || m_NandAPI_p->HasBitErrorRecords();
    if (m_PageErrorBitsAllowed > MAX_ERROR_BITS_NARROW && !counts_wide)
        Raise(ALG_ERROR_SETUP, FrozenLine(1716),
              "Error bits allowed per page exceeds maximum of 14");
    if (m_PageErrorBitsAllowed > MAX_ERROR_BITS_WIDE) {
        if (m_NandAPI_p->ErrBitsAllowedPerSector() == 0)
            Raise(ALG_ERROR_SETUP, FrozenLine(1721),
                  "Error bits allowed per page exceeds maximum of 254");
        m_FlashAPI_p->EvtLogPost("We don't check SF <Error bits allowed in one page>");
    }
}

void StdNand::ReadJobSettings()
{
    m_bForceOTPBlankCheck = Setting("Force OTP Blank Check") != 0;
    if (m_bForceOTPBlankCheck)
        dbgprintf("Force OTP Blank Check Enabled \n");

    m_BBSchemeId = static_cast<int>(Setting(BadBlockMgr::m_spec_func_BB_type, SCHEME_SKIP));
    if (m_BBSchemeId == SCHEME_NONE)
        dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");

    m_bFill00InitialBB = Setting("Fill00 to Initial BB") != 0;
    if (m_bFill00InitialBB) {
        if (m_FlashAPI_p->JobTypeGet() != JOB_TYPE_PROGRAM)
            Raise(ALG_ERROR_SETUP, FrozenLine(1752),
                  "\"Fill00 to Initial BB\" can only be used in Program Job");
        dbgprintf(
            "For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }
}

void StdNand::SetUpStatusReading()
{
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        m_DutReadReg_p[s] = m_FlashAPI_p->RegisterAddrGet(REG_DUT_READ + s);

    m_ReadyBitMask = STATUS_READY;
    if (HasFlag2(RSV2_READY_BIT_SEL)) {
        m_ReadyBitMask = 1 << FlagField(m_DevParms_p->reserved2, RSV2_READY_BIT_NUM);
        dbgprintf("Ready Bit status is 0x%X\n", m_ReadyBitMask);
    }
}

void StdNand::ReadVerifySettings()
{
    const auto accept = [&](const char* name, uint32_t value, bool valid, SourceLine line) {
        PostEvent(*m_FlashAPI_p, "%s=%d", name, value);
        if (!valid)
            Raise(ALG_ERROR_SETUP, line, Text("Unexpected setting for %s", name));
    };

    uint32_t on = 0;
    if (m_FlashAPI_p->SFValueGet(strSFVerfiyAfterProg, &on)) {
        accept(strSFVerfiyAfterProg, on, on <= 1, FrozenLine(1794));
        m_bVerifyAfterProg = on != 0;
    }

    uint32_t percent = 100;
    if (m_FlashAPI_p->SFValueGet(strSFVerfiyLevel, &percent))
        accept(strSFVerfiyLevel, percent,
               percent == 100 || percent == 50 || percent == 25 || percent == 10, FrozenLine(1811));
    m_VerifyStride = static_cast<uint8_t>(100 / percent);
}

void StdNand::SetUpFreePageTables()
{
    m_bSkipFreePages = Setting("Skip Free Pages") != 0;
    m_bSkipLastFreeSpace = Setting("Skip Last Free Space") != 0;
    if (m_bSkipFreePages)
        dbgprintf(
            "Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
    if (m_bSkipLastFreeSpace)
        dbgprintf(
            "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n");
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace)
        return;

    const uint64_t pages = uint64_t{m_ImgBlocks} * m_PagesPerBlk;
    if (!m_pPageFreeStatus)
        m_pPageFreeStatus = TakeBuffer<uint8_t>(
            (pages + 7) / 8, 0, "No enough space for m_pPageFreeStatus", FrozenLine(1851));
    if (!m_pBlockLastFreeSpaceBgnPage)
        m_pBlockLastFreeSpaceBgnPage = TakeBuffer<uint16_t>(
            m_ImgBlocks, NO_FREE_RUN, "No enough space for m_pBlockLastFreeSpaceBgnPage",
            FrozenLine(1855));
    m_pPageFreeStatus.Fill(0);
    m_pBlockLastFreeSpaceBgnPage.Fill(NO_FREE_RUN);
}

void StdNand::ReadDetectionSettings()
{
    m_BBMarkStyle = BBMARK_DEFAULT;
    m_BBDetection = Setting("bad block detection");
    if (m_BBDetection == 0)
        return;

    m_BBMarkStyle = m_bb_mgr_p->BB_QueryStyle();
    m_FlashAPI_p->EvtLogPost(
        "WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    m_FlashAPI_p->EvtLogPost("Please NOT insert programmed chips and blank chips together!\n");
    switch (m_BBMarkStyle) {
    case BBMARK_TABLE:
        m_FlashAPI_p->EvtLogPost("BBM Use BBMARK_TABLE BB mark style\n");
        break;
    case BBMARK_PAGECHECK:
        m_FlashAPI_p->EvtLogPost("BBM Use BBMARK_PAGECHECK BB mark style\n");
        break;
    case BBMARK_DEFAULT:
        m_FlashAPI_p->EvtLogPost("BBM Use BBMARK_DEFAULT BB mark style\n");
        if (HasFlag4(RSV4_BBMARK_ZERO_ONLY))
            m_FlashAPI_p->EvtLogPost(
                "value 0x00 of BB mark means bad block, otherwise good block\n");
        break;
    default:
        Raise(ALG_ERROR_SETUP, FrozenLine(1888), "Error: Unknown BB MARK STYLE");
    }
}

void StdNand::SetUpDies()
{
    if (DieCount() > m_DieInfoEntries)
        Raise(ALG_ERROR_SETUP, FrozenLine(1935), "Error: No die info while die numbers > 1");
    if (m_DieInfo_p == nullptr) {
        m_OnlyDie = {m_DevParms_p->device_id, m_pinCE, 0, m_DevBlocks - 1};
        m_DieInfo_p = &m_OnlyDie;
    }
}

void StdNand::PrintModes()
{
    dbgprintf("bad block detection is #%d\n", m_BBDetection);
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", DieCount());
    if (HasFlag4(SUBTRACT_STARTBLK))
        dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (HasFlag4(RSV4_FORCE_STD_MODE))
        dbgprintf("Force QLII to use std mode\n");
    if (m_PageBytes % 4 != 0)
        dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", m_PageBytes);
    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf(
            "BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die supportted!\n");
}

void StdNand::SetUpPreProgramming()
{
    const int blocks = m_bb_mgr_p->GetNumBlocksPreProg();
    if (blocks <= 0)
        return;
    m_pPreProgBlockDisabled = {};
    m_pPreProgBlockDisabled = TakeBuffer<uint8_t>(blocks + PRE_PROG_SLACK, 0);
    dbgprintf("#%d blocks needs to be pre-programmed!\n", blocks);
}

void StdNand::ReadSafetySettings()
{
    m_bSafetyIDCheckClosed = Setting("forcely close safety ID check") != 0;
    if (m_bSafetyIDCheckClosed)
        m_FlashAPI_p->EvtLogPost(
            "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been forcely closed, NOT recommend!\n");
    m_bHardwareECC = Setting("Hardware ECC") == 1;
}

bool StdNand::AnyBlockNeedsChipECC()
{
    const uint32_t blocks = m_bb_mgr_p->NumBlocksProgGet();
    for (uint32_t block = 0; block < blocks; ++block) {
        if (m_FlashAPI_p->SectorEnableGet(SECTOR_PROGRAM, block + m_StartBlock) &&
            QueryExpOnChipECCState(block) != ONCHIP_ECC_OFF)
            return true;
    }
    return false;
}

void StdNand::DecideOnStreaming()
{
    const auto disable_if = [&](bool reason, const char* line) {
        if (reason) {
            bDisable_TW = true;
            m_FlashAPI_p->EvtLogPost(line);
        }
    };
    disable_if(m_bSkipFreePages || m_bSkipLastFreeSpace,
               "Disable TW as Skip Free Pages enabled.\n");
    disable_if(AnyBlockNeedsChipECC(), "Disable TW as On-Chip ECC enabled.\n");
    disable_if(DieCount() > 1, "Disable TW as Multi-Dies not supported yet\n");
    disable_if(Setting("Disable Turbo-Weave") != 0, "Disable TW as special feature disabled it\n");

    if (IsSupported(AlgorithmTypes::ALG_SUPPORT_TW, nullptr)) {
        m_FlashAPI_p->EvtLogPost(
            "WARNNING: Turbo-Weave can't fully support checking BB mark within data file\n");
        m_FlashAPI_p->EvtLogPost(
            "Turbo-Weave can be disabled via speical feature [Disable Turbo-Weave]\n");
    }
}

void StdNand::ReadExtraIDs()
{
    const uint32_t count = Setting("extra ID: check extra IDs");
    m_ExtraIDCount = count <= MAX_EXTRA_IDS ? static_cast<int>(count) : 0;
    if (m_ExtraIDCount == 0)
        return;

    for (int i = 0; i < m_ExtraIDCount; ++i)
        m_ExtraIDs[i] = Setting(Text("extra ID: %dth ID value", i + 1), EXTRA_ID_UNSET);
    LogExtraIDs();
}

// Apart from the reading, so that one text at a time lies on the stack.
void StdNand::LogExtraIDs() const
{
    Text line("check #%d extra IDs: ", m_ExtraIDCount);
    for (int i = 0; i < m_ExtraIDCount; ++i)
        line.Append("_0x%X", m_ExtraIDs[i]);
    m_FlashAPI_p->EvtLogPost(line);
}
