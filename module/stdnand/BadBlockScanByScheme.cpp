// The two scans for parts that were programmed before, whose factory marks may be gone. The scheme
// either names the pages of its own table and parses them, or names pages of every block with the
// words to expect there. Either way it must then hand over the whole bad-block table.
#include "module/stdnand/StdNand.h"

#include "module/frame/Text.h"
#include "platform/console.h"

#include <algorithm>

namespace {

// The value of m_BBDetection with which a scheme that cannot hand over its table ends the scan.
// With other values the usual marks are read instead.
constexpr uint32_t DETECTION_WITHOUT_FALL_BACK = 1;
// A set bit in the compare mask takes that data line out of the compare, so under this mask a word
// can never differ.
constexpr uint16_t COMPARE_NOTHING = 0xFFFF;

} // namespace

// RunScan acts on the answer: SCHEME_SCAN_FALL_BACK sends it through the factory marks block by
// block, SCHEME_SCAN_DONE means that scan.table is already filled, and SCHEME_SCAN_FAILED ends the
// scan.
StdNand::SCHEME_SCAN_E StdNand::ScanByScheme(Scan& scan)
{
    if (m_BBMarkStyle == BBMARK_DEFAULT)
        return SCHEME_SCAN_FALL_BACK;

    // ResetDevice, which RunScan has just called, leaves the parts deselected.
    ChipSelect();
    if (m_BBMarkStyle == BBMARK_TABLE)
        ScanTablePages();
    else
        ScanCheckPages(scan);

    // Neither scan answers whether it stopped early. What counts is whether a socket is left and
    // whether the scheme can then give its table.
    const uint8_t active = ActiveSockets();
    if (active == 0) {
        dbgprintf("No active sockets left!\n");
        return SCHEME_SCAN_FAILED;
    }
    if (m_bb_mgr_p->BB_GetBadBlockInfo(scan.table)) {
        dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
        return SCHEME_SCAN_DONE;
    }
    if (m_BBDetection == DETECTION_WITHOUT_FALL_BACK) {
        m_FlashAPI_p->EvtLogPost("BB mark style As error met\n");
        // No single block is to blame, so all sockets still active are reported, at address 0.
        MisCompare(AlgorithmTypes::BBSCAN, active, 0, 0);
        return SCHEME_SCAN_FAILED;
    }
    m_FlashAPI_p->EvtLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
    return ResetDevice() == 0 ? SCHEME_SCAN_FALL_BACK : SCHEME_SCAN_FAILED;
}

// Prints which of the two waits ran out. A small-page part has only the first, and a failed reset
// before the read counts as that one too.
bool StdNand::ReadScanPage(uint32_t block, const BlockPlace& place, uint32_t page,
                           const char* busy_line)
{
    const READ_RESULT_E result = ReadPage(block, place.die_blocks, page, READ_PLAIN);
    if (result == READ_BUSY_AT_ADDRESS)
        dbgprintf("%s", busy_line);
    else if (result == READ_BUSY_AT_CONFIRM)
        dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
    return result == READ_READY;
}

// Each socket gets its own page buffer, since the parts may hold different tables. The buffers
// must outlive the bare pointers in `pages`.
void StdNand::ScanTablePages()
{
    FirmwareBuffer<uint16_t> buffers[MAX_SOCKET_NUM];
    uint16_t* pages[MAX_SOCKET_NUM] = {};
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        buffers[s] = TakeBuffer<uint16_t>(m_PageWords, 0, "No enough memory allocated\n");
        pages[s] = buffers[s].data();
    }

    // Widened before the product: 512 pages times 8,388,608 blocks is 2^32, which would wrap to 0
    // in 32 bits.
    const int64_t device_pages = int64_t{m_PagesPerBlk} * m_DevBlocks;
    for (int index = 0; index < device_pages && index < m_bb_mgr_p->BB_TableGetNumPages();
         ++index) {
        // The order matters: a page that could not be read is never given to the scheme. A false
        // answer from the scheme ends the walk.
        if (!ReadTablePage(index, pages) || !m_bb_mgr_p->BB_TableAnalyzeResult(index, pages))
            break;
    }
}

// A page that the scheme looks for outside the device reads as erased.
bool StdNand::ReadTablePage(int index, uint16_t* const* pages)
{
    int block = 0;
    int page = 0;
    m_bb_mgr_p->BB_TableQueryPage(index, block, page);
    const BlockPlace place = PlaceOfDeviceBlock(block);
    // One socket without a block is enough: nothing is read, and all sockets get the erased page.
    // Bits that the data compare ignores are cleared, so 0xFFFF under a mask of 0xFF00 is stored
    // as 0x00FF.
    if (place.Unmapped() != 0) {
        for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            std::fill_n(pages[s], m_PageWords, ERASED_WORD & ~m_DataCompMask);
        return true;
    }

    SwitchToDie(place.dies[0]);
    const Text prefix(
        "StdNand::BadBlockMemUpdate() BBMARK_TABLE : ID read failed at pageindex=%d on socket(s): ",
        index);
    if (!m_bSafetyIDCheckClosed && !IDCheckNoDieSwitch(prefix))
        return false;

    // Selected again, so that the read does not depend on which die the ID check left selected.
    SwitchToDie(place.dies[0]);
    const char* const busy_line =
        IsLargePage()
            ? "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n"
            : "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n";
    if (!ReadScanPage(block, place, page, busy_line))
        return false;

    for (uint32_t word = 0; word < m_PageWords; ++word) {
        PrechargeDataLines();
        // Read for its clocking alone: each call moves all parts on by one word, and GetDutsValue
        // then gives the word of each socket. The compare result is of no use here.
        GangRead();
        uint16_t values[MAX_SOCKET_NUM];
        GetDutsValue(values);
        for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            pages[s][word] = values[s];
    }
    return true;
}

void StdNand::ScanCheckPages(Scan& scan)
{
    const auto take = [&](const char* message) {
        return TakeBuffer<uint16_t>(m_PageWords, 0, message);
    };
    const auto expected = take("NO enough memory for pcompdata\n");
    const auto masks = take("NO enough memory for pcompmask\n");
    const auto results = take("NO enough memory for pcompresult\n");

    // The callback answers true to stop the walk, hence the negations. The ID check comes first,
    // so no block is read once the sockets are gone.
    ForEachDeviceBlock([&](uint32_t block) {
        const Text prefix(
            "StdNand::BadBlockMemUpdate() BBMARK_PAGECHECK: ID read failed at blk=%d on socket(s): ",
            block);
        return !ScanIDCheck(scan, prefix, HasFlag2(RSV2_CE_PULSE_SAFETY_ID)) ||
               !CheckBlockPages(scan, block, expected.data(), masks.data(), results.data());
    });
}

// False when the scheme gives up on an active socket.
bool StdNand::CheckBlockPages(Scan& scan, uint32_t block, uint16_t* expected, uint16_t* masks,
                              uint16_t* results)
{
    const char* const busy_line =
        IsLargePage()
            ? "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n"
            : "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n";
    const BlockPlace place = PlaceOfDeviceBlock(block);
    const int most = static_cast<int>(m_PagesPerBlk);
    for (int check = 0; check < most && check < m_bb_mgr_p->BB_MarkGetNumPages(block); ++check) {
        // Schemes fill in only the words that they care about.
        std::fill_n(expected, m_PageWords, ERASED_WORD);
        // Filled afresh for each check, or the words that the last one named would be compared
        // again. A word that the scheme leaves alone cannot differ.
        std::fill_n(masks, m_PageWords, COMPARE_NOTHING);
        int page = 0;
        m_bb_mgr_p->BB_MarkQueryPage(check, block, page, expected, masks);
        // Ends the checks of this block only; the answer is still true, and the scan goes on with
        // the next block.
        if (!ReadScanPage(block, place, page, busy_line))
            break;

        for (uint32_t word = 0; word < m_PageWords; ++word) {
            // Mask and value must stand before the read, which compares as it clocks the word in.
            // Each result has a bit for every socket that differs.
            SetCompareMask(masks[word]);
            SetCompare(expected[word]);
            PrechargeDataLines();
            results[word] = GangRead();
        }

        // Low byte: the block is bad somewhere. High byte: the sockets on which the scan is lost.
        const uint16_t verdict = m_bb_mgr_p->BB_MarkAnalyzePageResult(check, block, results);
        // Kept for ScanIDCheck, which skips the next ID check after a bad block on parts that need
        // their commands repeated.
        scan.bad_mark_seen |= (verdict & BBMARK_RESULT_BAD) != 0;
        // A verdict of 0x0200 gives 0x02, the second socket. If that socket has already dropped
        // out, the AND is 0 and the checks go on.
        if (((verdict >> 8) & ActiveSockets()) != 0)
            return false;
    }
    return true;
}
