// The one-time-programmable area. Its sectors are entries of the sector table, so the firmware
// selects them and hands their data over like any other; the part shows them at ordinary addresses
// after a command sequence of its own, until the next reset.
#include "module/stdnand/StdNand.h"

#include "platform/console.h"

using namespace AlgorithmTypes;

namespace {

// In the units of the firmware's delays. The part's status is not read in this mode.
constexpr uint32_t FIRST_READ_DELAY_FINE = 50000;
constexpr uint32_t ACCESS_DELAY_COARSE = 5;

} // namespace

int StdNand::BlankCheckOTP()
{
    dbgprintf("StdNand::BlankCheckOTP()\n");
    const int result = ServeOTP(OTP_BLANK_CHECK, nullptr);
    if (result == ALG_RESULT_OK)
        dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    return result;
}

int StdNand::ProgramOTP(ImagePageInfo& window)
{
    return ServeOTP(OTP_PROGRAM, &window);
}

int StdNand::VerifyOTP(ImagePageInfo& window)
{
    return ServeOTP(OTP_VERIFY, &window);
}

int StdNand::ReadOTP(ImagePageInfo& window)
{
    return ServeOTP(OTP_READ, &window);
}

// Only the blank check has no window.
int StdNand::ServeOTP(OTP_ACCESS_E access, const ImagePageInfo* window)
{
    int result = ALG_RESULT_OK;
    for (int index = 0; index < m_OTPInfo_p->otp_sector_count && result == ALG_RESULT_OK; ++index) {
        if (!IsOTPSelected(m_OTPInfo_p->entries[index], window))
            continue;
        if (access == OTP_READ)
            dbgprintf("StdNand::ReadOTP() sector #%d\n", index);
        else if (access == OTP_VERIFY)
            dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", index);
        else if (access == OTP_PROGRAM)
            dbgprintf("StdNand::ProgramOTP() sector #%d\n", index);
        result = ServeOTPSector(access, index, window);
    }
    return result;
}

bool StdNand::IsOTPSelected(const NAND_OTP_Entry& entry, const ImagePageInfo* window) const
{
    if (window == nullptr)
        return m_FlashAPI_p->SectorEnableGet(SECTOR_PROGRAM, entry.sector) || m_bForceOTPBlankCheck;
    return entry.sector - window->beg_block < window->num_blocks &&
           m_FlashAPI_p->SectorEnableGet(SECTOR_PROGRAM, entry.sector);
}

uint8_t* StdNand::OTPData(const ImagePageInfo& window, const SectorInfo& sector)
{
    if (sector.size == 0)
        return window.beg_data_p;
    const uint64_t start = (sector.offset - SectorGet(window.beg_block).offset) * m_DataWidth / 8;
    const uint64_t window_bytes = window.end_data_p - window.beg_data_p + 1;
    if (start > window_bytes || BytesOf(sector.size) > window_bytes - start)
        Raise(ALG_ERROR_RANGE, ThisLine());
    return window.beg_data_p + start;
}

int StdNand::ServeOTPSector(OTP_ACCESS_E access, int index, const ImagePageInfo* window)
{
    const NAND_OTP_Entry& entry = m_OTPInfo_p->entries[index];
    const SectorInfo sector = SectorGet(entry.sector);
    uint8_t* const data = window != nullptr ? OTPData(*window, sector) : nullptr;
    const BlockPlace place = PlaceOf(entry.block);

    const bool programs = access == OTP_PROGRAM;
    if ((programs || access == OTP_VERIFY) && !IsBlank({data, BytesOf(sector.size)}) &&
        !FailUnmapped(programs ? PROGRAM : VERIFY, entry.block, place.Unmapped() & LiveSockets()))
        return programs ? ALG_RESULT_PROGRAM_FAIL : ALG_RESULT_VERIFY_FAIL;

    return ForEachDieOf(
        place, [&] { return AccessOTP(access, index, place.die_blocks, data, sector.size); });
}

int StdNand::AccessOTP(OTP_ACCESS_E access, int index, const uint32_t* die_blocks, uint8_t* data,
                       uint32_t words)
{
    const NAND_OTP_Info& otp = *m_OTPInfo_p;
    const NAND_OTP_Entry& entry = otp.entries[index];
    ChipSelect();
    if (ResetDie() != 0)
        return access == OTP_PROGRAM ? ALG_RESULT_PROGRAM_FAIL : ALG_RESULT_DEVICE_TIMEOUT;
    if (access == OTP_READ && index == 0)
        m_FlashAPI_p->DelayFine(FIRST_READ_DELAY_FINE);

    if (access == OTP_PROGRAM) {
        AddressOTP(PROGRAM_SETUP, entry, die_blocks);
        ChipSelect();
        WriteData(data, words);
        if ((otp.exit_flags & OTP_EXIT_AFTER_PROGRAM_DATA) != 0)
            Command(otp.prog_exit_cmd);
    } else {
        AddressOTP(READ_MAIN_ARRAY, entry, die_blocks);
        if ((otp.exit_flags & OTP_EXIT_AFTER_READ_ADDRESS) != 0)
            Command(otp.read_exit_cmd);
    }
    ChipSelect();
    m_FlashAPI_p->DelayCoarse(ACCESS_DELAY_COARSE);

    const uint32_t address = DeviceAddrCompute(die_blocks[0], entry.page) + entry.column;
    if (access == OTP_BLANK_CHECK)
        return CompareWithBlank(address, words);
    if (access == OTP_VERIFY)
        return CompareOTP(address, data, words);
    if (access == OTP_READ)
        ReadIfTakingPart(data, words);
    return ALG_RESULT_OK;
}

void StdNand::AddressOTP(uint8_t command, const NAND_OTP_Entry& entry,
                         const uint32_t* die_blocks) const
{
    ChipSelect();
    for (const uint8_t enter : std::span(m_OTPInfo_p->enter_cmds).first(m_OTPInfo_p->enter_cmd_len))
        Command(enter);
    CommandWithAddress(command, die_blocks, entry.page, entry.column);
}

int StdNand::CompareOTP(uint32_t address, const uint8_t* data, uint32_t words)
{
    SetCompareMask(m_DataCompMask);
    for (uint32_t word = 0; word < words; ++word) {
        SetCompare(WordAt(data, word));
        const auto differing = static_cast<uint8_t>(GangRead());
        if (differing != 0 && !MisCompare(VERIFY, differing, address + word, CompareValue()))
            return ALG_RESULT_VERIFY_FAIL;
    }
    return ALG_RESULT_OK;
}
