// The one rule by which every verify engine tolerates bit errors. A page passes on a socket while
// its errors fit four budgets: of the page, of each 512-byte sector, of what the block has left and
// of what the part has left in this power cycle.
#include "module/frame/Text.h"
#include "module/stdnand/StdNand.h"
#include "platform/console.h"

namespace {

constexpr uint32_t MAX_SECTORS = 16;

// In an engine's result the upper four bits name the sockets on which it gave up.
constexpr uint32_t TIMED_OUT_SHIFT = 4;

} // namespace

void StdNand::SetPageBudget(uint32_t block)
{
    m_PageErrorBitsLimit =
        std::min(m_bb_mgr_p->ErrorBitsAllowedPerPage(block), m_PageErrorBitsAllowed);
}

void StdNand::SetPageAndBlockBudgets(uint32_t block)
{
    SetPageBudget(block);
    std::fill_n(m_pdwErrorBitsAllowLeftInBlock, MAX_SOCKET_NUM,
                static_cast<int>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(block)));
}

// A block's budget is compared unsigned, so that -1 is no limit; a part's may run below zero.
bool StdNand::IsWithinBudgets(uint32_t s, int errors) const
{
    const auto count = static_cast<uint32_t>(errors);
    return count <= m_PageErrorBitsLimit &&
           count <= static_cast<uint32_t>(m_pdwErrorBitsAllowLeftInBlock[s]) &&
           errors <= m_pErrorBitsAllowLeftPerChip[s];
}

// Judges and charges one page; answers the sockets that fail it. `counts` are the CPU's own. When
// they are null the FPGA has counted, and `sockets` is the result of its compare.
uint16_t StdNand::ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t sockets,
                                       const int* counts)
{
    if (counts == nullptr)
        return sockets != 0 ? JudgeEngineResult(block, page, sockets) : 0;

    uint16_t failed = 0;
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (counts[s] > 0 && !JudgeSocket(block, page, s, counts[s]))
            failed |= 1 << s;
    }
    return failed;
}

uint16_t StdNand::JudgeEngineResult(uint32_t block, uint32_t page, uint16_t sockets)
{
    NANDHardwareAPI::SectorBitErrors sector_errors[MAX_SECTORS] = {};
    const uint32_t status =
        m_NandAPI_p->GetBitErrStatus(sector_errors, BytesOf(m_MainWords), BytesOf(m_SpareWords));
    const uint32_t count_bits = m_NandAPI_p->HasBitErrorRecords() ? 8 : 4;
    const uint32_t full_count = (1 << count_bits) - 1;
    const uint32_t limit = m_NandAPI_p->ErrBitsAllowedPerSector();
    const uint32_t sectors = std::min(BytesOf(m_MainWords) / SECTOR_BYTES, MAX_SECTORS);

    // A mismatch for which the engine has no count cannot be weighed, and so fails. So does a
    // full count that the sectors cannot hold, though another socket may have used up the records.
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint32_t errors = (status >> (s * count_bits)) & full_count;
        const bool overflows = errors == full_count && errors > sectors * limit;
        const bool compared = HasSocket(sockets, s) && !HasSocket(sockets >> TIMED_OUT_SHIFT, s);
        if (compared && errors > 0 && JudgeSocket(block, page, s, errors) && !overflows)
            sockets &= ~(1 << s);
    }

    // Without a sector limit the driver leaves the sectors' counts at zero.
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t sector = 0; sector < sectors; ++sector) {
            if (sector_errors[sector][s] <= limit)
                continue;
            sockets |= 1 << s;
            PostEvent(
                *m_FlashAPI_p,
                "Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)- ErrBitsAllowedPerSector %d\n",
                block, page, sector, SocketNumber(s), sector_errors[sector][s], limit);
            break;
        }
    }
    return sockets;
}

// True when the socket passes. It is charged either way.
bool StdNand::JudgeSocket(uint32_t block, uint32_t page, uint32_t s, int errors)
{
    const uint16_t socket = SocketNumber(s);
    const int block_left = m_pdwErrorBitsAllowLeftInBlock[s];
    const int chip_left = m_pErrorBitsAllowLeftPerChip[s];
    const bool passes = IsWithinBudgets(s, errors);

    if (passes)
        dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)\n", block, page, socket,
                  errors);
    if (static_cast<uint32_t>(errors) > m_PageErrorBitsLimit)
        PostEvent(*m_FlashAPI_p,
                  "Verify blk %d page %d - fail Skt%d (%d bit-errors) - PageErrorBitsAllowed %d\n",
                  block, page, socket, errors, m_PageErrorBitsAllowed);
    if (static_cast<uint32_t>(errors) > static_cast<uint32_t>(block_left))
        PostEvent(
            *m_FlashAPI_p,
            "Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pdwErrorBitsAllowLeftInBlock left #%d\n",
            block, page, socket, errors, block_left);
    if (errors > chip_left)
        PostEvent(
            *m_FlashAPI_p,
            "Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pErrorBitsAllowLeftPerChip left #%d\n",
            block, page, socket, errors, chip_left);

    ChargeBudgets(block, page, s, errors);
    return passes;
}

void StdNand::ChargeBudgets(uint32_t block, uint32_t page, uint32_t s, int errors)
{
    const auto count = static_cast<uint32_t>(errors);
    const auto block_left = static_cast<uint32_t>(m_pdwErrorBitsAllowLeftInBlock[s]);
    if (count > block_left)
        PostEvent(
            *m_FlashAPI_p,
            "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)\n",
            block, page, SocketNumber(s), errors, block_left);
    m_pdwErrorBitsAllowLeftInBlock[s] = static_cast<int>(block_left - std::min(count, block_left));

    const int64_t chip_left = int64_t{m_pErrorBitsAllowLeftPerChip[s]} - errors;
    m_pErrorBitsAllowLeftPerChip[s] = static_cast<int>(std::max<int64_t>(chip_left, INT32_MIN));

    if (count <= HISTOGRAM_BITS)
        ++m_BitErrorHistogram[count - 1][s];
}
