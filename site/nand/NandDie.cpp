// The command state machine of a die.
#include "site/nand/NandDie.h"

#include "platform/host/Processor.h"
#include "site/nand/NandPart.h"
#include "site/nand/Protocol.h"

namespace site {

using namespace nand;

namespace {

constexpr size_t DEVICE_ID_BYTE = 1;
constexpr uint32_t MAX_ROW_CYCLES = 4;

uint32_t ColumnCycles(const NandGeometry& geometry)
{
    return geometry.LargePage() ? 2 : 1;
}

} // namespace

NandDie::NandDie(NandPart& part, uint32_t number)
    : m_part(part), m_geometry(part.Geometry()), m_number(number)
{}

void NandDie::Command(uint8_t command)
{
    if (!m_part.m_powered)
        return;
    Trace(BusCycle::Command, command);
    // For a small page, this command is the sign that the address is complete. Loading comes first
    // so that a status command finds the die busy with the read.
    EndSmallPageAddress();

    // Status and reset are obeyed even while the die is busy; any other command is dropped then. A
    // status command changes the mode alone, so the loaded page and the position in it survive the
    // polling.
    if (command == READ_STATUS) {
        m_state.mode = Mode::Status;
    } else if (command == RESET) {
        Reset();
    } else if (!Busy()) {
        Obey(command);
        WatchForOtp(command);
    }
}

void NandDie::Address(uint8_t byte)
{
    Trace(BusCycle::Address, byte);
    const Mode mode = m_state.mode;
    if (!Listening() ||
        (mode != Mode::ReadAddress && mode != Mode::DataIn && mode != Mode::EraseAddress))
        return;

    // Bytes arrive lowest first, column before row; an erase sends no column. On a large page,
    // 0x10 0x02 0x45 0x01 gives column 0x210 and row 0x145, which with 64 pages to a block is
    // block 5, page 5. Row cycles past the fourth are ignored, as they would shift beyond 32 bits.
    const uint32_t column_cycles = mode == Mode::EraseAddress ? 0 : ColumnCycles(m_geometry);
    const uint32_t cycle = m_state.address_cycles++;
    if (cycle < column_cycles)
        m_state.column |= uint32_t{byte} << 8 * cycle;
    else if (cycle - column_cycles < MAX_ROW_CYCLES)
        m_state.row |= uint32_t{byte} << 8 * (cycle - column_cycles);
    // The column counts bus units and the position counts bytes, so on a 16-bit part column 0x400
    // is byte 2048.
    if (mode == Mode::DataIn)
        m_state.position = m_state.column * UnitBytes();
}

void NandDie::Write(uint16_t unit)
{
    const uint8_t bytes[] = {static_cast<uint8_t>(unit >> 8), static_cast<uint8_t>(unit)};
    // An 8-bit part takes just the low byte; a 16-bit part takes both, high byte first.
    WriteData(Bytes(bytes).last(UnitBytes()));
}

uint16_t NandDie::Read()
{
    const uint16_t value = m_part.m_powered ? Output() : 0;
    Trace(BusCycle::Read, value);
    return value;
}

Bytes NandDie::DataAhead()
{
    EndSmallPageAddress();
    // A read command without address cycles returns to the page already loaded, at the position
    // where it was left. This is how data output resumes after status polling.
    if (m_state.mode == Mode::ReadAddress && m_state.address_cycles == 0)
        m_state.mode = Mode::DataOut;
    // Tested after EndSmallPageAddress, which may just have made the die busy; until the read time
    // has passed there is then no data.
    if (m_state.mode != Mode::DataOut || !m_output || !Listening())
        return {};
    const Bytes page = m_output.Contents();
    return page.subspan(std::min(m_state.position, page.size()));
}

void NandDie::SkipData(size_t bytes)
{
    if (Traced())
        TraceData(BusCycle::Read, DataAhead().first(bytes));
    m_state.position += bytes;
}

void NandDie::WriteData(Bytes data)
{
    if (Traced())
        TraceData(BusCycle::Write, data);
    // Confirming a program leaves DataIn, so data sent during the operation is dropped, as are
    // bytes past the end of the page.
    if (m_state.mode != Mode::DataIn || m_state.position >= m_input.size())
        return;
    const size_t bytes = std::min(data.size(), m_input.size() - m_state.position);
    std::copy_n(data.begin(), bytes, m_input.begin() + m_state.position);
    m_state.position += bytes;
}

bool NandDie::Traced() const
{
    return m_part.m_tracing;
}

void NandDie::LosePower()
{
    // Must come before Forget, which clears the pending operation and the busy time that CutOff
    // goes by.
    CutOff(CutRecord::POWER_OFF);
    Forget();
}

void NandDie::Forget()
{
    m_state = {};
    m_output = {};
    m_pending = {};
}

void NandDie::Trace(BusCycle::Kind kind, uint16_t value)
{
    if (Traced() && m_part.m_powered)
        m_part.m_records.cycles.push_back({kind, value, static_cast<uint8_t>(m_number)});
}

void NandDie::TraceData(BusCycle::Kind kind, Bytes data)
{
    for (size_t at = 0; at < data.size(); at += UnitBytes())
        Trace(kind, UnitAt(&data[at]));
}

uint16_t NandDie::UnitAt(const uint8_t* bytes) const
{
    return UnitBytes() == 1 ? bytes[0] : static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint16_t NandDie::Output()
{
    if (m_state.mode == Mode::Status)
        return PollStatus();
    if (m_state.mode == Mode::Id)
        return NextIdByte();

    const Bytes ahead = DataAhead();
    if (ahead.empty())
        return 0;
    m_state.position += UnitBytes();
    return UnitAt(ahead.data());
}

void NandDie::Obey(uint8_t command)
{
    // Every command leaves the previous mode, and a confirmation acts only if that mode was the
    // matching one. A program confirmation without a preceding program command thus does nothing
    // but leave the die idle.
    const Mode mode = std::exchange(m_state.mode, Mode::Idle);
    switch (command) {
    case READ_SPARE:
    case READ_MAIN:
        m_state.from_spare = command == READ_SPARE;
        if (command == READ_MAIN || !m_geometry.LargePage())
            Begin(Mode::ReadAddress);
        break;
    case READ_CONFIRM:
        // DataOut counts too, since DataAhead may already have turned an address-less read command
        // into it.
        if (mode == Mode::ReadAddress || mode == Mode::DataOut)
            ConfirmRead();
        break;
    case PROGRAM:
        BeginProgram();
        break;
    case PROGRAM_CONFIRM:
        if (mode == Mode::DataIn)
            ProgramPage();
        break;
    case ERASE:
        Begin(Mode::EraseAddress);
        break;
    case ERASE_CONFIRM:
        if (mode == Mode::EraseAddress)
            EraseBlock();
        break;
    case READ_ID:
        Begin(Mode::Id);
        break;
    }
}

// Address bytes are ORed in, so the column and row must start at 0. The position is left alone:
// LoadPage sets it before calling this, and a resumed read depends on it.
void NandDie::Begin(Mode mode)
{
    m_state.mode = mode;
    m_state.address_cycles = m_state.column = m_state.row = 0;
    m_state.id_position = 0;
}

void NandDie::BeginProgram()
{
    Begin(Mode::DataIn);
    // Bytes that are never sent stay 0xFF and so leave their cells unchanged.
    m_input.assign(m_geometry.PageBytes(), 0xFF);
    m_output = {};
    m_state.position = 0;
}

void NandDie::Reset()
{
    // Saved because Forget clears it: a hung die stays hung through a reset, and only LosePower
    // frees it.
    const bool hung = m_state.hung;
    const bool stopped = CutOff(CutRecord::RESET);
    Forget();
    BecomeBusy(stopped ? Times().abort : Times().reset, hung);
}

// A program or an erase that is still running is stopped half done. A hung one has changed nothing.
bool NandDie::CutOff(CutRecord::Cause cause)
{
    // m_pending is kept after its operation has ended, so Busy decides whether there is still
    // something to stop.
    if (m_pending.kind == Pending::None || !Busy() || m_state.hung)
        return false;
    Abort();
    m_part.m_records.cut_operations.push_back(
        {m_pending.address, m_pending.kind == Pending::Erase, cause});
    return true;
}

// The first half of the page, or of the block's pages, is done; the rest is as it was.
void NandDie::Abort()
{
    CellArray& cells = m_pending.otp ? m_part.m_otp : m_part.m_array;
    const PageAddress address = m_pending.address;
    if (m_pending.kind == Pending::Program) {
        const Bytes now = cells.Page(address).Contents();
        const Bytes before = m_pending.before.front().Contents();
        std::vector<uint8_t> half_done(before.begin(), before.end());
        // With 2112 bytes to a page, the first 1056 are the new ones and the rest the old. Replace
        // is needed because the old bytes may have bits set that the program cleared.
        std::copy_n(now.begin(), now.size() / 2, half_done.begin());
        cells.Replace(address, half_done);
        return;
    }
    // `before` holds the second half of the block: 32 pages of 64 put first_kept at 32. For a
    // block that was not programmed it is empty, first_kept is 64 and nothing is restored.
    const uint32_t first_kept = m_geometry.pages_per_block - m_pending.before.size();
    for (uint32_t page = first_kept; page < m_geometry.pages_per_block; ++page)
        cells.Replace({address.block, page}, m_pending.before[page - first_kept].Contents());
}

void NandDie::WatchForOtp(uint8_t command)
{
    const std::vector<uint8_t>& wanted = m_part.m_config.otp_enter_commands;
    if (wanted.empty() || m_state.in_otp)
        return;
    size_t& heard = m_state.otp_commands;
    // A wrong command may itself be the first of a new sequence. If 1, 2, 3 is wanted, then 1, 2,
    // 1, 2, 3 counts 1, 2, 1, 2, 3 and enters the area. The index stays in range because a full
    // count sets in_otp, which ends the watching.
    heard = command == wanted[heard] ? heard + 1 : command == wanted[0] ? 1 : 0;
    m_state.in_otp = heard == wanted.size();
}

// A small page needs no confirmation: its read starts when the address cycles stop.
void NandDie::EndSmallPageAddress()
{
    if (m_state.mode == Mode::ReadAddress && m_state.address_cycles != 0 && !m_geometry.LargePage())
        LoadPage();
}

void NandDie::ConfirmRead()
{
    // Without address cycles the page loaded before stays in place, and no new busy time starts.
    if (m_state.address_cycles != 0)
        LoadPage();
    m_state.mode = Mode::DataOut;
}

void NandDie::LoadPage()
{
    m_pending = {}; // the die is busy with the read now, and nothing that it did before runs
    const PageAddress address = AddressedPage();
    m_output = m_state.in_otp ? m_part.m_otp.Page(address) : m_part.Read(address);
    // Worked out before Begin clears the column. For a spare read of a 512-byte page, column 5
    // becomes position 517.
    m_state.position =
        m_state.column * UnitBytes() + (m_state.from_spare ? m_geometry.main_bytes : 0);
    Begin(Mode::DataOut);

    // The OTP area is read after a fixed wait, during which a small page would load unnoticed.
    const bool unnoticed = m_state.in_otp && !m_geometry.LargePage();
    BecomeBusy(unnoticed ? 0 : Times().read,
               NandPart::Lists(m_part.Faults().hanging_read, address));
}

void NandDie::ProgramPage()
{
    m_state.failed = false;
    // A protected part never becomes busy: the status reads ready and not failed, and just the
    // missing writable bit tells of the refusal.
    if (m_part.WriteProtected())
        return;
    const PageAddress address = AddressedPage();
    const bool hangs = NandPart::Lists(m_part.Faults().hanging_program, address);
    CellArray& cells = m_state.in_otp ? m_part.m_otp : m_part.m_array;
    // Keeps the old page before the cells change, for Abort to restore from. The cells take their
    // final contents at once; the busy time that follows is the span in which CutOff can still
    // undo half of it.
    m_pending = {Pending::Program, address, m_state.in_otp, {cells.Page(address)}};
    if (m_state.in_otp)
        m_part.m_otp.Program(address, m_input);
    else if (!hangs)
        m_state.failed = !m_part.Program(address, m_input);
    BecomeBusy(Times().program, hangs);
}

void NandDie::EraseBlock()
{
    m_state.failed = false;
    if (m_part.WriteProtected())
        return;
    const uint32_t block = AddressedPage().block;
    const bool hangs = NandPart::Lists(m_part.Faults().hanging_erase, block);
    m_pending = {Pending::Erase, {block, 0}, false, {}};
    if (m_part.m_array.Programmed(block)) {
        // Only the second half is kept, since Abort treats the first half as erased.
        for (uint32_t page = m_geometry.pages_per_block / 2; page < m_geometry.pages_per_block;
             ++page)
            m_pending.before.push_back(m_part.m_array.Page({block, page}));
    }
    // The order matters: in the OTP area or when the erase hangs, the part's Erase is not called
    // and the array stays as it was.
    m_state.failed = m_state.in_otp || hangs || !m_part.Erase(block);
    BecomeBusy(Times().erase, hangs);
}

PageAddress NandDie::AddressedPage()
{
    // An impossible row is recorded but not refused; PageOfRow then folds it into this die's
    // blocks.
    if (m_state.row / m_geometry.pages_per_block >= m_geometry.blocks)
        m_part.m_records.rows_out_of_range.push_back(m_state.row);
    return PageOfRow(m_state.row);
}

PageAddress NandDie::PageOf(Bytes cycles) const
{
    // Decodes a list of address cycles by the same rules as Address. If it is no longer than the
    // column, the row is 0.
    const Bytes row_cycles =
        cycles.subspan(std::min<size_t>(ColumnCycles(m_geometry), cycles.size()));
    uint32_t row = 0;
    for (size_t cycle = 0; cycle < std::min<size_t>(row_cycles.size(), MAX_ROW_CYCLES); ++cycle)
        row |= uint32_t{row_cycles[cycle]} << 8 * cycle;
    return PageOfRow(row);
}

// A die ignores the row bits that it does not have, so its blocks may be numbered from 0 or on from
// those of the die before it.
PageAddress NandDie::PageOfRow(uint32_t row) const
{
    const uint32_t block = row / m_geometry.pages_per_block;
    const uint32_t die_blocks = m_geometry.blocks / m_geometry.dies;
    // With 4096 blocks in two dies, die 1 maps both block 5 and block 2053 to 2048 + 5 = 2053.
    return {m_number * die_blocks + block % die_blocks, row % m_geometry.pages_per_block};
}

uint8_t NandDie::NextIdByte()
{
    const NandConfig& config = m_part.m_config;
    const size_t position = m_state.id_position++;
    // Only the second ID byte can differ by die; a die without an entry of its own answers from
    // the common list.
    if (position == DEVICE_ID_BYTE && m_number < config.die_device_ids.size())
        return config.die_device_ids[m_number];
    return position < config.id.size() ? config.id[position] : 0;
}

uint8_t NandDie::PollStatus()
{
    const uint8_t writable = m_part.WriteProtected() ? 0 : STATUS_WRITABLE;
    // A failure shows once the die is ready and stays through later reads, until the next program
    // or erase, a reset or a loss of power.
    if (!Busy())
        return writable | STATUS_READY | (m_state.failed ? STATUS_FAILED : 0);
    return writable;
}

const NandTimes& NandDie::Times() const
{
    return m_part.m_config.times;
}

void NandDie::BecomeBusy(uint64_t nanoseconds, bool for_ever)
{
    // Nothing waits here: the die becomes ready when the processor's counted time reaches this
    // value, and with 0 nanoseconds it is ready at once.
    m_state.busy_until = platform::host::processor.nanoseconds + nanoseconds;
    m_state.hung = for_ever;
}

// Empty if time alone will never make the die ready; otherwise not earlier than now, even if it
// became ready long ago.
std::optional<uint64_t> NandDie::ReadyAt() const
{
    if (m_state.hung || m_part.m_config.faults.stuck_busy)
        return std::nullopt;
    return std::max(m_state.busy_until, platform::host::processor.nanoseconds);
}

bool NandDie::Busy() const
{
    return m_state.hung || m_part.m_config.faults.stuck_busy ||
           platform::host::processor.nanoseconds < m_state.busy_until;
}

bool NandDie::Listening() const
{
    return m_part.m_powered && !Busy();
}

} // namespace site
