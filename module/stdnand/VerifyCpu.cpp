// Verifying by CPU cycles: whole blocks, and for the other engines the pages that differ between
// the sockets.
#include "module/frame/Text.h"
#include "module/stdnand/StdNand.h"
#include "platform/console.h"

#include <bit>

namespace {

// The driver's record of a socket that passed its allowance: the count, and the unit where it did.
constexpr uint32_t RECORD_COUNT_SHIFT = 24;
// A record of 0x05000123 splits into count 5 and unit 0x123.
constexpr uint32_t RECORD_UNIT = 0x00FFFFFF;

} // namespace

// Goes through the pages in order and stops at the first whose result is not OK. A page with no
// sockets in its content is skipped without a read.
int StdNand::VerifyBlock_Std(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks)
{
    SetPageBudget(block);
    // A block total below the no-limit value is raised as incompatible here, before the first page
    // is read.
    if (m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(block) < uint32_t{NO_ERROR_BIT_LIMIT}) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        Raise(ALG_ERROR_INCOMPATIBLE, ThisLine(),
              "TotallyErrorBitsAllowedInBlock not supported on QLI");
    }

    int result = ALG_RESULT_OK;
    for (uint32_t page = 0; page < m_PagesPerBlk && result == ALG_RESULT_OK; ++page) {
        const PageData content = FetchPage(window, block, page);
        if (content.Sockets() == 0)
            continue;
        result = OnSocketsOf(content, [&] {
            return ReadAndCompare({block, die_blocks, page}, content,
                                  READ_CONFIRM_AGAIN | READ_IRQ_OFF);
        });
    }

    // The loop also ends here after a failed compare, so the reset follows good and bad blocks
    // alike. A failed reset replaces the page result with a verify failure.
    if (HasFlag3(RSV3_RESET_AFTER_VERIFY_BLOCK)) {
        if (ResetDie() != 0)
            return ALG_RESULT_VERIFY_FAIL;
        ChipSelect(); // for the next block: on a part with one die nobody else does it
    }
    return result;
}

// Also serves VerifyPage_SM for the pages that differ between sockets. A page that does not become
// ready is answered as busy and is not compared.
int StdNand::ReadAndCompare(const PageAt& at, const PageData& content, uint32_t read_options)
{
    if (ReadPage(at.block, at.die_blocks, at.page, read_options) != READ_READY)
        return RESULT_PARTS_BUSY;

    const uint32_t words = ComparedWords(content);
    return content.IsGang() ? PageVerifyGang(at.block, at.page, content.data[0], words)
                            : PageVerifySet(at.block, at.page, content.data, words);
}

// Compares every socket with the same buffer and gets back a mask with one bit for each failing
// socket. A failure still answers OK while MisCompare reports sockets left, so the block goes on
// for those.
int StdNand::PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* data, uint32_t words)
{
    SetCompareMask(m_DataCompMask);

    // With a limit of 0 the plain compare runs and fills no records, so the counts charged below
    // stay 0.
    const bool counting = m_PageErrorBitsLimit != 0;
    // The compare takes a signed allowance. A limit of 0xFFFFFFFF becomes INT32_MAX instead of
    // turning into -1.
    const int allowed = static_cast<int>(std::min<uint32_t>(m_PageErrorBitsLimit, INT32_MAX));
    uint32_t records[MAX_SOCKET_NUM] = {};
    uint16_t failed = 0;
    if (counting)
        failed = IsWideBus()
                     ? m_NandAPI_p->DataCompareBuff16(data, words, allowed, records)
                     : m_NandAPI_p->DataCompareBuff8(data, words, allowed, records, nullptr);
    else
        failed = IsWideBus() ? m_NandAPI_p->DataCompareBuff16(data, words)
                             : m_NandAPI_p->DataCompareBuff8(data, words);
    if (failed == 0)
        return ALG_RESULT_OK;

    int counts[MAX_SOCKET_NUM] = {};
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        counts[s] = records[s] >> RECORD_COUNT_SHIFT;
    ProcessVerifyBitFail(block, page, 0, counts);

    const bool sockets_left = MisCompare(AlgorithmTypes::VERIFY, failed,
                                         DeviceAddrCompute(block, page), CompareValue()) != 0;
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (counting && HasSocket(failed, s))
            PostEvent(*m_FlashAPI_p,
                      "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n",
                      s, counts[s], records[s] & RECORD_UNIT, block, page);
    }
    return sockets_left ? ALG_RESULT_OK : ALG_RESULT_VERIFY_FAIL;
}

// A socket fails at the unit where it goes over a budget. Each is charged once for the page: then,
// or at the page's end.
int StdNand::PageVerifySet(uint32_t block, uint32_t page, const uint8_t* const* data,
                           uint32_t words)
{
    // The count below applies the same mask by hand, because ReadBack is compared there bit by bit
    // with the expected word.
    SetCompareMask(m_DataCompMask);

    // Running totals for this page. FailPerSocketPage sets a socket's total back to 0 when it
    // charges it.
    int counts[MAX_SOCKET_NUM] = {};
    for (uint32_t unit = 0; unit < words; ++unit) {
        const NANDHardwareAPI::SocketUnits expected = SocketWordsAt(data, unit);
        const uint16_t differing = m_NandAPI_p->PerSocketCompare(expected);
        if (differing == 0)
            continue;

        // Several sockets can go over at the same unit, so they are gathered and reported in one
        // call.
        uint8_t failed = 0;
        for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!HasSocket(differing, s))
                continue;
            // Expected 0x00FF and read 0x00FC differ in 0x0003, which adds 2. With a mask of
            // 0x0001 it adds 1.
            const uint16_t wrong = expected[s] ^ m_NandAPI_p->ReadBack(s);
            counts[s] += std::popcount<uint16_t>(wrong & ~m_DataCompMask);
            if (!IsWithinBudgets(s, counts[s]))
                failed |= 1 << s;
        }
        // While sockets are left the page continues at the next unit; otherwise the rest of it is
        // not compared.
        if (failed != 0 && FailPerSocketPage(block, page, unit, failed, counts) != ALG_RESULT_OK)
            return ALG_RESULT_VERIFY_FAIL;
    }
    // Sockets that failed on the way had their counts taken out, so their earlier errors are not
    // charged again here.
    ProcessVerifyBitFail(block, page, 0, counts);
    return ALG_RESULT_OK;
}

// Charges and reports the sockets, and takes their counts out of `counts`.
int StdNand::FailPerSocketPage(uint32_t block, uint32_t page, uint32_t unit, uint8_t sockets,
                               int counts[MAX_SOCKET_NUM])
{
    // With sockets 0b0010 and counts of 3 and 9 for the first two, 0 and 9 are charged, and 3 and
    // 0 stay behind for the rest of the page.
    int charged[MAX_SOCKET_NUM] = {};
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (HasSocket(sockets, s))
            charged[s] = std::exchange(counts[s], 0);
    }
    ProcessVerifyBitFail(block, page, 0, charged);

    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_PageErrorBitsLimit != 0 && HasSocket(sockets, s))
            PostEvent(
                *m_FlashAPI_p,
                "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", s,
                charged[s], unit, block, page);
    }
    // Points at the failing unit inside the page, where PageVerifyGang reports the page's own
    // address.
    const uint32_t address = DeviceAddrCompute(block, page) + unit;
    return MisCompare(AlgorithmTypes::VERIFY, sockets, address, 0) != 0 ? ALG_RESULT_OK
                                                                        : ALG_RESULT_VERIFY_FAIL;
}
