// The bus sequences from which every CPU-driven operation is built: command and address cycles,
// status polls, the page read, resets, and a page program on one socket.
#include "module/stdnand/StdNand.h"

#include "module/stdnand/Finally.h"
#include "platform/interrupts.h"
#include "platform/timing.h"

#include <algorithm>
#include <iterator>
#include <utility>

using namespace platform;
using namespace AlgorithmTypes;

namespace {

// The row is the page number counted through the whole die; three bytes reach 2^24 pages.
constexpr uint32_t ROW_BYTES = 3;

// By address style. A style with fewer cycles than column and row bytes drops the last row byte.
constexpr uint8_t ADDRESS_CYCLES[] = {3, 4, 4, 5, 4, 5, 5, 5};
// Style 1 sends four cycles, one column and three row bytes. Style 2 also sends four, but two are
// column bytes, so only two row bytes go out.
constexpr int FIRST_STYLE_WITH_TWO_COLUMN_BYTES = 2;

// Byte 0 is the lowest: ByteOf(0x012345, 1) is 0x23.
constexpr uint8_t ByteOf(uint32_t value, uint32_t index)
{
    return static_cast<uint8_t>(value >> (8 * index));
}

} // namespace

void StdNand::ChipSelect() const
{
    m_NandAPI_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
}

void StdNand::ChipDeselect() const
{
    m_NandAPI_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
}

// Ends with the parts selected, whatever their state before.
void StdNand::ChipPulse() const
{
    ChipDeselect();
    ChipSelect();
}

void StdNand::AddressCycle(uint32_t lanes) const
{
    const InterruptsOff quiet(HasFlag2(RSV2_IRQ_OFF_ADDR));
    m_NandAPI_p->AddressCycle(lanes);
}

void StdNand::ReadData(uint8_t* data, uint32_t words) const
{
    const bool wide = IsWideBus();
    for (uint32_t i = 0; i < words; ++i) {
        const uint16_t word = m_NandAPI_p->SingleSocketRead();
        // The high byte comes first: 0x1234 is stored as 0x12, 0x34. On a wide bus `data` must
        // therefore hold two bytes for each word.
        if (wide)
            *data++ = ByteOf(word, 1);
        *data++ = ByteOf(word, 0);
    }
}

void StdNand::WriteData(const uint8_t* data, uint32_t words) const
{
    if (IsWideBus())
        m_NandAPI_p->DataWriteBuff16(data, words);
    else
        m_NandAPI_p->DataWriteBuff8(data, words);
}

void StdNand::PageProgramGang(const uint8_t* data, uint32_t words) const
{
    // Interrupts are held off for the data of an 8-bit bus only, and only where the part's flags
    // ask for it.
    const InterruptsOff quiet(HasFlag2(RSV2_IRQ_OFF_DATA) && !IsWideBus());
    WriteData(data, words);
}

uint32_t StdNand::ColumnCycles() const
{
    return m_AleStyle < FIRST_STYLE_WITH_TWO_COLUMN_BYTES ? 1 : 2;
}

uint32_t StdNand::AddressCycles() const
{
    // Guards the index into ADDRESS_CYCLES; a style from the device record could be negative or
    // past the table.
    if (m_AleStyle < 0 || m_AleStyle >= std::ssize(ADDRESS_CYCLES))
        Raise(ALG_ERROR_INCOMPATIBLE, ThisLine(), "m_AleStyle invalid");
    return ADDRESS_CYCLES[m_AleStyle];
}

// A word for each cycle, in which byte s is the byte of socket s.
void StdNand::GenerateDevAddr(const uint32_t* die_blocks, uint32_t page,
                              uint32_t words[MAX_ADDRESS_CYCLES]) const
{
    std::fill_n(words, MAX_ADDRESS_CYCLES, 0);
    // The column words in front stay zero; CommandWithAddress fills them in, while the sequencer's
    // callers use them as they are.
    uint32_t* const row_words = words + ColumnCycles();
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Block 5 of a die with 64 pages per block, page 3, is row 323 or 0x143. Its bytes go out
        // as 0x43, 0x01, 0x00, and for the second socket they stand 8 bits higher: 0x4300, 0x0100,
        // 0.
        const uint32_t row = die_blocks[s] * m_PagesPerBlk + page;
        for (uint32_t i = 0; i < ROW_BYTES; ++i)
            row_words[i] |= uint32_t{ByteOf(row, i)} << (8 * s);
    }
}

void StdNand::CommandWithAddress(uint8_t command, const uint32_t* die_blocks, uint32_t page,
                                 uint32_t column, bool row_only) const
{
    constexpr uint32_t EVERY_LANE = 0x01010101;

    uint32_t words[MAX_ADDRESS_CYCLES];
    GenerateDevAddr(die_blocks, static_cast<uint16_t>(page), words);
    // All sockets get the same column: 0x10 becomes 0x10101010.
    for (uint32_t cycle = 0; cycle < ColumnCycles(); ++cycle)
        words[cycle] = ByteOf(column, cycle) * EVERY_LANE;

    Command(command);
    if (HasFlag2(RSV2_CE_PULSE_AFTER_CMD))
        ChipPulse();
    // A row-only address starts behind the column words. Where the style has fewer cycles, the
    // loop ends before the last row word.
    for (uint32_t cycle = row_only ? ColumnCycles() : 0; cycle < AddressCycles(); ++cycle)
        AddressCycle(words[cycle]);
}

// Takes a block of the image and maps it. Sockets that have no block for it are left out until the
// call returns.
int StdNand::BlkAddSet(uint8_t command, bool again, uint32_t block, uint32_t page, int polls,
                       bool row_only)
{
    const BlockPlace place = PlaceOf(block);
    const SocketScope mapped(*this, ~place.Unmapped());
    return BlkAddSet(command, again, block, place.die_blocks, page, polls, row_only);
}

int StdNand::BlkAddSet(uint8_t command, bool again, uint32_t block, const uint32_t* die_blocks,
                       uint32_t page, int polls, bool row_only)
{
    const uint32_t address = DeviceAddrCompute(block, page);
    // The parts must be ready before a new command. A timeout drops the late sockets, and 1 is
    // answered only when none is left.
    if (BusyWait(polls, READ, address) != 0)
        return 1;

    const bool reads = command == READ_MAIN_ARRAY || command == READ_CONFIRM;
    // The reset has to come before the command and address, which it would otherwise wipe out.
    const bool reset_first =
        (m_bResetBeforeProgram && command == PROGRAM_SETUP) || (m_bResetBeforeRead && reads);
    if (reset_first && ResetCommand() != 0)
        return 1;

    CommandWithAddress(command, die_blocks, page, 0, row_only);
    // The wait leaves the parts putting out status; the command sent again, without an address,
    // turns them back to data.
    if (again) {
        if (BusyWait(polls, READ, address) != 0)
            return 1;
        Command(command);
    }
    return 0;
}

void StdNand::ExpectGoodStatus() const
{
    // Ready and writable must be set and the failed bit clear; other bits are masked out. If good
    // is 0xC0 and failed is 0x01, a status of 0xC0 passes and 0xC1 differs.
    const uint16_t good = m_ReadyBitMask | STATUS_WRITABLE;
    SetCompare(good);
    SetCompareMask(~(good | STATUS_FAILED));
}

uint8_t StdNand::PollStatus(int polls)
{
    return PollStatus(polls, HasFlag4(RSV4_REISSUE_CMD), SETTLE_TURNS);
}

// The caller sets the compare value and mask first. Answers the sockets that still differ at the
// last poll, or 0 as soon as all agree; with no polls to make it is 0 as well.
uint8_t StdNand::PollStatus(int polls, bool reissue, uint32_t pause_turns)
{
    Command(READ_STATUS);
    uint8_t differing = 0;
    for (int poll = 0; poll < polls; ++poll) {
        differing = static_cast<uint8_t>(GangRead());
        if (differing == 0) {
            PageCollected(RUNS_ON_PARTS);
            break;
        }
        // For parts that do not keep putting out their status after a single command.
        if (reissue)
            Command(READ_STATUS);
        Spin(pause_turns);
    }
    return differing;
}

int StdNand::BusyWait(int polls, DEV_OP_E op, uint32_t address, bool report)
{
    SetCompare(m_ReadyBitMask);
    SetCompareMask(~m_ReadyBitMask);
    const uint8_t busy = PollStatus(polls);
    // MisCompare runs only for a reported timeout, and 1 means that it left no socket. Without
    // `report` a timeout still answers 0.
    return busy != 0 && report && MisCompare(op, busy, address, 0) == 0;
}

void StdNand::ConfirmProgram()
{
    Command(PROGRAM_CONFIRM);
    PageStarted(RUNS_ON_PARTS);
    // A part takes a moment after the confirm to show busy, so the pause comes before any status
    // poll.
    Spin(SETTLE_TURNS);
}

void StdNand::AwaitRunningPage()
{
    // Cleared before the wait, so that a page is awaited once only. A timeout of the parts is not
    // reported here.
    switch (std::exchange(m_PageRunsOn, RUNS_NOTHING)) {
    case RUNS_ON_PARTS:
        BusyWait(ProgramPolls(), READ, 0, false);
        break;
    case RUNS_ON_SEQUENCER:
        m_NandAPI_p->SM_AwaitEnd();
        break;
    case RUNS_NOTHING:
        break;
    }
}

void StdNand::GiveBusToCpu()
{
    m_bSequencerHasBus = false;
    m_NandAPI_p->SM_ResetSwitchMask();
}

StdNand::READ_RESULT_E StdNand::ReadPage(uint32_t block, const uint32_t* die_blocks, uint32_t page,
                                         uint32_t options)
{
    // A small-page part needs no confirm; sending the read command again after the wait puts the
    // data out.
    if (!IsLargePage()) {
        const int stop = BlkAddSet(READ_MAIN_ARRAY, true, block, die_blocks, page, m_read_timeout);
        return stop != 0 ? READ_BUSY_AT_ADDRESS : READ_READY;
    }

    {
        // The inner block ends before the ready wait, so interrupts are off for the command and
        // address only, not for the long array read.
        const InterruptsOff quiet((options & READ_IRQ_OFF) != 0 &&
                                  HasFlag4(RSV4_IRQ_OFF_READ_DATA));
        if (BlkAddSet(READ_MAIN_ARRAY, false, block, die_blocks, page, m_read_timeout) != 0)
            return READ_BUSY_AT_ADDRESS;
        Command(READ_CONFIRM);
    }
    if (BusyWait(m_read_timeout, READ, DeviceAddrCompute(block, page)) != 0)
        return READ_BUSY_AT_CONFIRM;
    ResumeDataOutput((options & READ_CONFIRM_AGAIN) != 0);
    Spin(SETTLE_TURNS);
    return READ_READY;
}

// After a ready wait a large-page part puts out its status until it is told otherwise.
void StdNand::ResumeDataOutput(bool confirm_again) const
{
    Command(READ_MAIN_ARRAY);
    if (confirm_again && HasFlag2(RSV2_IRQ_OFF_DATA))
        Command(READ_CONFIRM);
}

int StdNand::ResetCommand()
{
    // The pulse leaves the parts selected, as the command and its ready wait need.
    ChipPulse();
    Command(RESET_DEVICE);
    return BusyWait(m_reset_timeout, READ, 0);
}

int StdNand::ResetDie()
{
    constexpr uint32_t FIRST_BLOCKS[MAX_SOCKET_NUM] = {};
    // The read of page 0 shows that the die answers after its reset, and leaves it in read mode
    // rather than status.
    if (ResetCommand() != 0 ||
        BlkAddSet(READ_MAIN_ARRAY, true, 0, FIRST_BLOCKS, 0, m_read_timeout) != 0)
        return 1;
    ChipDeselect();
    return 0;
}

int StdNand::ResetDevice()
{
    int failed = 0;
    for (uint32_t die = 0; die < DieCount() && failed == 0; ++die) {
        SwitchToDie(die);
        failed = ResetDie();
    }
    // Done after a failure too: callers may count on die 0, but must select the chip themselves
    // before the next command.
    SwitchToDie(0);
    ChipDeselect();
    return failed;
}

uint8_t StdNand::QueryExpOnChipECCState(int block)
{
    return m_bb_mgr_p->QueryExpOnChipECCState(block) |
           (m_bHardwareECC ? ONCHIP_ECC_ON : ONCHIP_ECC_OFF);
}

int StdNand::PageProgramDut(int socket, uint32_t block, const uint32_t* die_blocks, uint32_t page,
                            const uint8_t* data, uint32_t words, bool insist)
{
    bool suspended[MAX_SOCKET_NUM] = {};
    // No part may be selected while the sockets are switched over.
    ChipDeselect();
    DisableAllDutsExcept(socket, suspended);
    // Runs on every way out, so the suspended sockets come back even when the page was busy or the
    // job stopped.
    const Finally resume{[&] {
        EnableDutsExcept(socket, suspended);
        ChipPulse();
    }};
    ChipPulse();

    const int polls = ProgramPolls();
    if (BlkAddSet(PROGRAM_SETUP, false, block, die_blocks, page, polls) != 0)
        return PAGE_BUSY;
    // The last point at which a stop costs nothing: no data has been loaded and no confirm sent.
    // With `insist` the page is written regardless.
    if (!insist && StopRequested())
        return PAGE_STOPPED;

    PageProgramGang(data, words);
    ConfirmProgram();
    // PAGE_WRITTEN says that the data and the confirm went out. A timeout is reported, and its
    // socket dropped, only with `insist`.
    BusyWait(polls, PROGRAM, DeviceAddrCompute(block, page), insist);
    return PAGE_WRITTEN;
}
