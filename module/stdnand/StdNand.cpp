// The object itself: how it is built and ended, its queries, and the device's sector table.
#include "module/stdnand/StdNand.h"

#include "module/frame/LM_Phapi.h"
#include "module/include/Adapters.h"
#include "platform/console.h"

#include <new>

using namespace AlgorithmTypes;

namespace {

// Where parts keep the bad-block mark, in bus words, unless the device record says otherwise.
constexpr uint32_t MARK_OFFSET_X8 = 5;
constexpr uint32_t MARK_OFFSET_X16_BYTE_MARK = 2;

constexpr uint32_t MAX_SECTOR_GROUPS = 0x0FFFFFFF;

uint32_t RecordMarkOffset(const DEVPARMS& parms, bool use_8bit_mark)
{
    if ((parms.reserved1 & RSV1_MARK_OFFSET_GIVEN) != 0)
        return parms.reserved1 & RSV1_MARK_OFFSET;
    if (parms.data_width == 8)
        return MARK_OFFSET_X8;
    return use_8bit_mark ? MARK_OFFSET_X16_BYTE_MARK : 0;
}

} // namespace

// All that the forms of CreateObj can give.
struct StdNand::Definition {
    DEVPARMS* parms = nullptr;
    const DEVPINS* pins = nullptr;
    const DEVSECTORS* sectors = nullptr;
    const DEVSECTORGROUPS* groups = nullptr;
    StdNandParamsPins params;
    const NAND_OTP_Info* otp = nullptr;
    const NandDieInfo* dies = nullptr;
    DEVPARMS_64* parms64 = nullptr;
    ALGO_TYPE_E type = ALGO_TYPE_FLASH64;
    uint64_t die_area_start = 0;
    uint64_t die_img_start = 0;
    uint64_t die_area_end = 0;
    uint64_t die_img_end = 0;
    uint64_t dev_area_size = 0;
    bool use_8bit_mark = false;
};

StdNand* StdNand::CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                            const StdNandParams* params, bool use_8bit_mark)
{
    StdNandParamsPins with_pins = {.dev_blocks = params->dev_blocks,
                                   .img_blocks = params->img_blocks,
                                   .pages_per_blk = params->pages_per_blk,
                                   .blk_bad_max = params->blk_bad_max,
                                   .main_words = params->main_words,
                                   .spare_words = params->spare_words,
                                   .ale_style = params->ale_style,
                                   .read_timeout = params->read_timeout,
                                   .reset_timeout = params->reset_timeout,
                                   .pin_ce = PIN_CE};
    if (NeedsLegacyX16Mode(parms->adapter_number)) {
        with_pins.pin_we = PIN_ADX6;
        with_pins.pin_oe = PIN_ADX7;
        with_pins.pin_ale = PIN_ADX5;
        with_pins.pin_cle = PIN_ADX4;
        with_pins.pin_se = PIN_ADX9;
    } else {
        LM_Phapi::ExceptionThrow(ALG_ERROR_INCOMPATIBLE, FrozenLine(891), SOURCE,
                                 "Obsolete ctor used; please use Parameterset with Pins");
    }
    return CreateObj(parms, pins, sectors, &with_pins, 0, 0, 0, 0, 0, use_8bit_mark);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                            const StdNandParamsPins* params, uint32_t die_area_start,
                            uint32_t die_img_start, uint32_t die_area_end, uint32_t die_img_end,
                            uint32_t dev_area_size, bool use_8bit_mark)
{
    return CreateObj(parms, pins, sectors, params, nullptr, die_area_start, die_img_start,
                     die_area_end, die_img_end, dev_area_size, use_8bit_mark);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                            const StdNandParamsPins* params, const NAND_OTP_Info* otp,
                            uint32_t die_area_start, uint32_t die_img_start, uint32_t die_area_end,
                            uint32_t die_img_end, uint32_t dev_area_size, bool use_8bit_mark)
{
    return CreateObj(parms, pins, sectors, params, otp, nullptr, die_area_start, die_img_start,
                     die_area_end, die_img_end, dev_area_size, use_8bit_mark);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                            const StdNandParamsPins* params, const NAND_OTP_Info* otp,
                            const NandDieInfo* dies, uint32_t die_area_start,
                            uint32_t die_img_start, uint32_t die_area_end, uint32_t die_img_end,
                            uint32_t dev_area_size, bool use_8bit_mark)
{
    return Create({parms, pins, sectors, nullptr, *params, otp, dies, nullptr, ALGO_TYPE_FLASH64,
                   die_area_start, die_img_start, die_area_end, die_img_end, dev_area_size,
                   use_8bit_mark});
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORGROUPS* groups,
                            const StdNandParamsPins* params, const NAND_OTP_Info* otp,
                            const NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E type,
                            uint64_t die_area_start, uint64_t die_img_start, uint64_t die_area_end,
                            uint64_t die_img_end, uint64_t dev_area_size, bool use_8bit_mark)
{
    return Create({parms, pins, nullptr, groups, *params, otp, dies, parms64, type, die_area_start,
                   die_img_start, die_area_end, die_img_end, dev_area_size, use_8bit_mark});
}

// No firmware object is registered yet, so an error here only reaches the debug console.
StdNand* StdNand::Create(const Definition& device)
{
    void* const storage = LM_Phapi::AlignedBufGet(sizeof(StdNand), alignof(StdNand));
    if (storage == nullptr)
        return nullptr;
    auto* const nand = new (storage) StdNand(device);
    if (device.parms->adapter_number == ADAPTER_K917 && nand->m_pinSE != PIN_ADX9)
        LM_Phapi::ExceptionThrow(ALG_ERROR_INCOMPATIBLE, FrozenLine(966), SOURCE,
                                 "m_pinSE must be A9 on adapter K917");
    return nand;
}

StdNand::StdNand(const Definition& device)
    : FlashAlg64(device.parms, device.pins, device.sectors, device.groups, device.parms64,
                 device.type)
{
    const StdNandParamsPins& params = device.params;
    m_AleStyle = static_cast<int>(params.ale_style);
    m_DevBlocks = params.dev_blocks;
    m_ImgBlocks = params.img_blocks;
    m_BlkBadMax = m_DefaultBlkBadMax = params.blk_bad_max;
    m_StartBlock = params.start_block;
    m_PagesPerBlk = params.pages_per_blk;
    m_MainWords = params.main_words;
    m_SpareWords = params.spare_words;
    m_read_timeout = params.read_timeout;
    m_reset_timeout = params.reset_timeout;
    m_WaitStates = params.wait_states;
    m_pinCE = params.pin_ce;
    m_pinWE = params.pin_we;
    m_pinOE = params.pin_oe;
    m_pinALE = params.pin_ale;
    m_pinCLE = params.pin_cle;
    m_pinSE = params.pin_se;
    m_BBSchemeSFName = params.bb_scheme_sf_name;

    m_DieAreaStart = device.die_area_start;
    m_DieImgStart = device.die_img_start;
    m_DieAreaEnd = device.die_area_end;
    m_DieImgEnd = device.die_img_end;
    m_DevAreaSize = device.dev_area_size;
    m_OTPInfo_p = device.otp;
    m_DieInfo_p = device.dies;
    m_bUse8BitBadBlockMarking = device.use_8bit_mark;
    CtorInit();
}

void StdNand::CtorInit()
{
    dbgprintf("StdNand CtorInit\n");
    m_AlgoType |= ALGO_TYPE_IN_POOL;
    m_DataWidth = m_DevParms_p->data_width;
    m_DataCompMask = m_DataWidth == 8 ? COMPARE_LOW_BYTE : COMPARE_WORD;
    m_DefaultMarkOffset = RecordMarkOffset(*m_DevParms_p, m_bUse8BitBadBlockMarking);
    m_BadBlkmarkOffset = m_DefaultMarkOffset;
    m_bResetBeforeProgram = HasFlag3(RSV3_RESET_BEFORE_PROGRAM);
    m_bResetBeforeRead = HasFlag3(RSV3_RESET_BEFORE_READ);
    m_bLegacyAdapter = NeedsLegacyX16Mode(m_DevParms_p->adapter_number);
    m_PageWords = m_MainWords + m_SpareWords;
    m_PageBytes = BytesOf(m_PageWords);

    // The table fits the compiled record; a job's settings can change the record's count later.
    if (m_DieInfo_p != nullptr)
        m_DieInfoEntries = DieCount();
}

StdNand::~StdNand()
{
    dbgprintf("StdNand dtor\n");
    if (m_NandAPI_p != nullptr)
        NANDHardwareAPI::DeleteObj(m_NandAPI_p);
    if (m_bb_mgr_p != nullptr)
        m_bb_mgr_p->DeleteObj();
}

bool StdNand::IsSupported(ALG_SUPPORT_QUERY_E query, void** out)
{
    const bool paging = FlashAlg64::IsSupported(query, out);
    if (query != ALG_SUPPORT_TW)
        return paging;
    if (m_NandAPI_p == nullptr) {
        LM_Phapi::ExceptionThrow(ALG_ERROR_INCOMPATIBLE, FrozenLine(1457), SOURCE, nullptr);
        return false;
    }
    return m_NandAPI_p->IsTWSupported() && !bDisable_TW;
}

// NAND has no sector protection to set, verify or read.
int StdNand::Protect()
{
    dbgprintf("StdNand::Protect()\n");
    SwitchToDie(0);
    return ALG_RESULT_OK;
}

int StdNand::VerifySecProt()
{
    SwitchToDie(0);
    return ALG_RESULT_OK;
}

int StdNand::ReadSecProt()
{
    SwitchToDie(0);
    return ALG_RESULT_OK;
}

void StdNand::Raise(ALG_ERROR_E code, SourceLine line, const char* message)
{
    ExcErrorMsg(code, line, SOURCE, message);
}

void StdNand::PostAndRaise(ALG_ERROR_E code, SourceLine line, const char* format, ...) const
{
    Text message;
    va_list arguments;
    va_start(arguments, format);
    message.AppendV(format, arguments);
    va_end(arguments);
    m_FlashAPI_p->EvtLogPost(message);
    Raise(code, line, message);
}

uint32_t StdNand::Setting(const char* name, uint32_t absent) const
{
    uint32_t value = absent;
    return m_FlashAPI_p->SFValueGet(name, &value) ? value : absent;
}

bool StdNand::UsesSequencer() const
{
    return !HasFlag4(RSV4_FORCE_STD_MODE) && m_NandAPI_p->SpeedUpInstalled();
}

BlockWindow StdNand::TakeBlockWindow() const
{
    return BlockWindow(TakeBuffer<uint8_t>(uint64_t{m_PagesPerBlk} * m_PageBytes, 0));
}

StdNand::SectorInfo StdNand::SectorGet(uint32_t index)
{
    if (m_DevSectors_p != nullptr) {
        if (index >= GetNumSectors())
            return {};
        const DEVSECTORS& sector = m_DevSectors_p[index];
        return {sector.first_byte, sector.last_byte - sector.first_byte + 1};
    }

    const DEVSECTORGROUPS* const groups = GetDevSectorGroups();
    for (uint32_t i = 0; groups != nullptr && i < MAX_SECTOR_GROUPS; ++i) {
        const DEVSECTORGROUPS& group = groups[i];
        if (group.sector_count == 0 || group.sector_size == 0)
            break;
        if (index < group.sector_count) {
            const uint64_t start = uint64_t{group.start_hi} << 32 | group.start_lo;
            return {start + uint64_t{index} * group.sector_size, group.sector_size};
        }
        index -= group.sector_count;
    }
    return {};
}
