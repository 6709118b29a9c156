// The scan for bad blocks at power-up and power-down, and its usual style: reading the factory
// marks. A mark is one word of the spare area, or the words that an array of check codes names, in
// each mark page of a block. The engine compares them on all sockets at once.
#include "module/stdnand/StdNand.h"

#include "module/frame/Text.h"
#include "module/stdnand/Finally.h"
#include "platform/console.h"
#include "platform/timing.h"

#include <bit>

namespace {

constexpr uint32_t SCAN_SETTLE_TURNS = 5000;

constexpr uint32_t MARK_PAGE_FLAGS = RSV4_BBMARK_PAGE_FIRST | RSV4_BBMARK_PAGE_SECOND |
                                     RSV4_BBMARK_PAGE_LAST2 | RSV4_BBMARK_PAGE_LAST;
constexpr int USUAL_MARK_PAGES = 2; // pages 0 and 1

constexpr bool IsCheck(uint16_t code)
{
    return code >= BBMARK_CHK_WORD && code <= BBMARK_CHK_HIBYTE_ALL;
}

// One such word that holds makes the block good; the other checks must all hold.
constexpr bool IsAlternative(uint16_t code)
{
    return code == BBMARK_CHK_WORD || code == BBMARK_CHK_LOBYTE || code == BBMARK_CHK_HIBYTE;
}

constexpr uint16_t CompareMaskOf(uint16_t code)
{
    if (code == BBMARK_CHK_LOBYTE || code == BBMARK_CHK_LOBYTE_ALL)
        return COMPARE_LOW_BYTE;
    if (code == BBMARK_CHK_HIBYTE || code == BBMARK_CHK_HIBYTE_ALL)
        return COMPARE_HIGH_BYTE;
    return COMPARE_WORD;
}

} // namespace

int StdNand::BadBlockMemUpdate(uint8_t* table)
{
    Scan scan = {.table = table,
                 .bytes_swapped = m_FlashAPI_p->JobOptionGet(JOB_OPTION_BYTE_SWAP) != 0};
    m_FlashAPI_p->BBScanNotify(BB_SCAN_START);
    const Finally end{[&] {
        SetCompareMask(m_DataCompMask);
        m_FlashAPI_p->BBScanNotify(BB_SCAN_END);
    }};
    platform::Spin(SCAN_SETTLE_TURNS);
    return RunScan(scan) ? 0 : 1;
}

bool StdNand::RunScan(Scan& scan)
{
    if (ResetDevice() != 0)
        return false;
    SetChipECC(ONCHIP_ECC_OFF);
    m_bb_mgr_p->BB_InitialHandleBBMark();

    const SCHEME_SCAN_E by_scheme = ScanByScheme(scan);
    if (by_scheme == SCHEME_SCAN_FAILED)
        return false;

    ChipSelect();
    if (by_scheme == SCHEME_SCAN_FALL_BACK) {
        if (ForEachDeviceBlock([&](uint32_t block) { return !ScanBlockMarks(scan, block); }) != 0)
            return false;
        SetDutsState(ALL_SOCKETS);
    }
    return ResetDevice() == 0 && !scan.timed_out;
}

// False when no socket is left. Parts that need their commands repeated are not asked for their ID
// right after a bad block.
bool StdNand::ScanIDCheck(Scan& scan, const char* prefix, bool pulse_first)
{
    if (HasFlag4(RSV4_REISSUE_CMD) && std::exchange(scan.bad_mark_seen, false))
        return true;
    if (m_bSafetyIDCheckClosed)
        return true;
    if (pulse_first)
        ChipPulse();
    return IDCheckNoDieSwitch(prefix);
}

// In legacy pin mode the engine drives the data lines high before the scan reads them.
void StdNand::PrechargeDataLines() const
{
    m_NandAPI_p->SetDataPins(ERASED_WORD, true);
}

// False ends the scan.
bool StdNand::ScanBlockMarks(Scan& scan, uint32_t block)
{
    RequireDeviceBlock(block);
    const Text prefix("StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
                      block);
    if (!ScanIDCheck(scan, prefix, false))
        return false;

    const uint8_t active = ActiveSockets();
    const BlockPlace place = PlaceOfDeviceBlock(block);
    uint8_t bad = 0;
    for (int i = 0; i < GetBBMarkPages(block); ++i) {
        const uint32_t page = GetRealBBMarkPage(block, i);
        if (HasFlag3(RSV3_RESET_BEFORE_BBMARK_READ) && ResetCommand() != 0)
            return false;
        if (!SeekMark(place.die_blocks, page)) {
            scan.timed_out = true;
            break;
        }
        const uint8_t marked = CompareMark(scan, active);
        if (marked != 0) {
            scan.bad_mark_seen = true;
            PrintBadMarks(marked, block, page);
        }
        bad |= marked;
    }

    if (m_bFill00InitialBB && bad != 0)
        ZeroMarkPages(block, place.die_blocks, bad);
    scan.table[block] = bad;
    return true;
}

// Null: the mark is the one word at the mark offset.
const uint16_t* StdNand::MarkCodes()
{
    if (m_bb_mgr_p->HasSpecialBBmark())
        return m_bb_mgr_p->GetSpecialBBmark();
    return IsWideSmallPage() ? default_BBmark_16bitsmallpage.data() : nullptr;
}

bool StdNand::SeekMark(const uint32_t* die_blocks, uint32_t page)
{
    const uint32_t spare_word = MarkCodes() != nullptr ? 0 : m_BadBlkmarkOffset;
    if (IsLargePage()) {
        CommandWithAddress(READ_MAIN_ARRAY, die_blocks, page, m_MainWords + spare_word);
        Command(READ_CONFIRM);
    } else {
        CommandWithAddress(READ_SPARE_ARRAY, die_blocks, page, spare_word);
    }
    if (BusyWait(m_read_timeout, AlgorithmTypes::READ, DeviceAddrCompute(die_blocks[0], page)) != 0)
        return false;

    platform::Spin(SETTLE_TURNS);
    if (IsLargePage())
        ResumeDataOutput(true);
    else
        Command(READ_SPARE_ARRAY);
    return true;
}

// Answers the sockets whose mark says bad.
uint8_t StdNand::CompareMark(const Scan& scan, uint8_t active)
{
    const bool zero_means_bad = HasFlag4(RSV4_BBMARK_ZERO_ONLY);
    if (IsWideBus() && m_bUse8BitBadBlockMarking)
        SetCompareMask(scan.bytes_swapped ? COMPARE_LOW_BYTE : COMPARE_HIGH_BYTE);
    else
        SetCompareMask(m_BBMarkCompMask);
    SetCompare(zero_means_bad ? 0 : ERASED_WORD);

    PrechargeDataLines();
    const uint16_t* const codes = MarkCodes();
    const uint16_t differing = codes != nullptr ? SpecialBBmarkCompare(codes) : GangRead();
    SetCompareMask(m_DataCompMask);
    return zero_means_bad ? active & ~differing : differing;
}

// Factory marks are zeros; anything else is worth a line.
void StdNand::PrintBadMarks(uint8_t sockets, uint32_t block, uint32_t page) const
{
    uint16_t words[MAX_SOCKET_NUM];
    GetDutsValue(words);
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint16_t mark = words[s] & ~m_DataCompMask;
        if (HasSocket(sockets, s) && mark != 0)
            dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", mark,
                      block, page, s + 1);
    }
}

void StdNand::ZeroMarkPages(uint32_t block, const uint32_t* die_blocks, uint8_t sockets)
{
    const auto zeros = TakeBuffer<uint8_t>(m_PageBytes, 0);

    // A small-page part would go on pointing at the spare area, and program from there.
    if (!IsLargePage())
        Command(READ_MAIN_ARRAY);
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (int i = 0; HasSocket(sockets, s) && i < GetBBMarkPages(block); ++i)
            PageProgramDut(s, block, die_blocks, GetRealBBMarkPage(block, i), zeros.data(),
                           m_PageWords);
    }
}

// True when the job names a value that marks a block bad; the compare register then holds it.
bool StdNand::ExpectSpecialFlag() const
{
    if (Setting("Bad Block Flag Type") == 0)
        return false;
    uint32_t flag = 0;
    if (!m_FlashAPI_p->SFValueGet("Special BB flag", &flag))
        Raise(ALG_ERROR_INCOMPATIBLE, ThisLine(), "Cannot find Special BB mark");
    SetCompare(static_cast<uint16_t>(flag));
    return true;
}

// The parts stand at the first spare word. What they put out past the last one is no mark.
uint16_t StdNand::SpecialBBmarkCompare(const uint16_t* codes)
{
    const uint16_t kept_mask = platform::Read16(m_CompareMaskReg_p);
    const bool equal_means_bad = ExpectSpecialFlag();

    uint16_t bad = 0;
    bool any_checked = false;
    for (uint32_t word = 0; word < m_SpareWords && codes[word] != BBMARK_CHK_END; ++word) {
        const uint16_t code = codes[word];
        if (!IsCheck(code)) {
            GangRead();
            continue;
        }
        SetCompareMask(CompareMaskOf(code));
        const uint16_t differing = GangRead();
        const uint16_t marked = equal_means_bad ? ActiveSockets() & ~differing : differing;
        bad = any_checked && IsAlternative(code) ? bad & marked : bad | marked;
        any_checked = true;
        if (IsAlternative(code) && bad == 0)
            break;
    }
    SetCompareMask(kept_mask);
    return bad;
}

int StdNand::GetBBMarkPages(int)
{
    const int named = std::popcount(m_DevParms_p->reserved4 & MARK_PAGE_FLAGS);
    return named != 0 ? named : USUAL_MARK_PAGES;
}

int StdNand::GetRealBBMarkPage(int, int index)
{
    if (!HasFlag4(MARK_PAGE_FLAGS))
        return index;

    const std::pair<uint32_t, uint32_t> candidates[] = {{RSV4_BBMARK_PAGE_FIRST, 0},
                                                        {RSV4_BBMARK_PAGE_SECOND, 1},
                                                        {RSV4_BBMARK_PAGE_LAST2, m_PagesPerBlk - 2},
                                                        {RSV4_BBMARK_PAGE_LAST, m_PagesPerBlk - 1}};
    int to_pass = index;
    for (const auto& [flag, page] : candidates) {
        if (HasFlag4(flag) && to_pass-- == 0)
            return static_cast<int>(page);
    }
    dbgprintf("GetRealBBMarkPage non right condition met!\n");
    return index;
}

void StdNand::RequireDeviceBlock(uint32_t block) const
{
    if (block >= m_DevBlocks)
        Raise(ALG_ERROR_ASSERT, ThisLine(), "assert failed: nBlockNum<m_DevBlocks");
}

uint8_t StdNand::BadSockets(uint32_t block) const
{
    RequireDeviceBlock(block);
    return m_PrimaryBadBlockInfo_p[block];
}

bool StdNand::IsBlockBad(uint32_t socket, uint32_t block) const
{
    return HasSocket(BadSockets(block), socket);
}
