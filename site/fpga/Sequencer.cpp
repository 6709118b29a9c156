// The cycles that the sequencer runs, and how it judges them.
#include "site/fpga/Sequencer.h"

#include "site/nand/Protocol.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace site {

namespace {

// The control register.
constexpr uint32_t STARTED_WHILE_BUSY = 0x2;
// Shifted left by the socket's number, so socket 2 reports in 0x40.
constexpr uint32_t FIRST_TIME_OUT = 0x10;
constexpr uint32_t START_PROGRAM = 0x100;
// Either bit starts an operation, and it is a compare only if START_PROGRAM is clear.
constexpr uint32_t START_COMPARE = 0x600;
constexpr uint32_t RESET = 0x10000;
constexpr uint32_t INPUT_FROM_PROCESSOR = 0x20000;

// The configuration register.
constexpr uint32_t ADDRESS_CYCLES = 0x7;
constexpr uint32_t CONFIRMED_READ = 0x10;
constexpr uint32_t INTERLEAVED_VERIFY = 0x20;
constexpr uint32_t BYTE_BUS = 0x300;
constexpr uint32_t WORD_BUS = 0x400;
constexpr uint32_t WAIT_STATES = 0x7000;
constexpr uint32_t WAIT_STATES_SHIFT = 12;

// The start register.
constexpr uint32_t UNITS = 0xFFFF;
// This bit lies inside the offset field above bit 16, so it has to be masked out before the offset
// is shifted down.
constexpr uint32_t SECOND_SLOT = 0x20000000;
constexpr uint32_t OFFSET_SHIFT = 16;

// The second slot starts eight words on, which leaves room for the seven address cycles that the
// configuration can ask for.
constexpr uint32_t SECOND_ADDRESS_WORDS = reg::ADDRESS_WORDS + 0x20;
constexpr uint32_t MAX_RECORDS = 255;
// The unit's number fills the upper half of a record, and a nibble of wrong bits for each socket
// the lower.
constexpr uint32_t RECORD_POSITION_SHIFT = 16;
constexpr uint32_t NIBBLE = 4;

// A bus cycle takes two clocks and the wait states.
constexpr uint64_t CLOCK_HZ = 48'000'000;
constexpr uint64_t CLOCKS_PER_CYCLE = 2;
constexpr uint64_t READY_TIME_OUT_NANOSECONDS = 5'000'000;

// A reference to the processor's own counted time: whatever is assigned here moves the time of the
// whole simulation, which is why Run puts it back.
uint64_t& Clock()
{
    return platform::host::processor.nanoseconds;
}

bool Same(Bytes expected, Bytes found)
{
    // The sizes are compared first, so a die that delivered too little never matches. memcmp is
    // not called for empty data, whose pointer may be null.
    return found.size() == expected.size() &&
           (found.empty() || std::memcmp(expected.data(), found.data(), found.size()) == 0);
}

// What a die does not deliver reads 0.
uint32_t WrongBits(Bytes expected, Bytes found, size_t first, size_t bytes)
{
    uint32_t bits = 0;
    for (size_t at = first; at < first + bytes; ++at)
        bits += std::popcount<uint8_t>(expected[at] ^ (at < found.size() ? found[at] : 0));
    // XOR yields an int, which std::popcount does not accept; the explicit uint8_t turns it back
    // into a byte. Expected 0xF0 against found 0xF1 adds 1, and an expected 0xFF that was not
    // delivered adds 8.
    return bits;
}

// A field of `width` bits for each socket.
uint32_t PackSaturated(const PerSocket<uint32_t>& counts, uint32_t width)
{
    // With a width of 4, the counts 1, 20, 0 and 3 pack to 0x30F1: the 20 is held at 15 so that it
    // cannot spill into the next socket's field.
    uint32_t packed = 0;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket)
        packed |= std::min(counts[socket], (1u << width) - 1) << width * socket;
    return packed;
}

// A unit of `bytes` bytes, most significant first, as it stands on the 16 data lines.
uint16_t UnitAt(Bytes units, size_t index, uint32_t bytes)
{
    return bytes == 1 ? units[index]
                      : static_cast<uint16_t>(units[2 * index] << 8 | units[2 * index + 1]);
}

// The reverse of UnitAt; a unit of one byte loses its upper half.
void PutUnit(std::vector<uint8_t>& units, uint16_t value, uint32_t bytes)
{
    if (bytes == 2)
        units.push_back(static_cast<uint8_t>(value >> 8));
    units.push_back(static_cast<uint8_t>(value));
}

// Units of one width through the lines that both ends have: `from_bits` and `to_bits` are 8, 16,
// or 0 for lines that are not driven or not sampled.
Bytes Across(Bytes units, uint32_t from_bits, uint32_t to_bits, std::vector<uint8_t>& room)
{
    // With equal widths the caller gets its own bytes back and `room` is untouched. Otherwise the
    // result is a view of `room`, good only until that is filled again, and `units` must not lie
    // in it.
    if (from_bits == to_bits)
        return units;
    const uint32_t from_bytes = from_bits == 16 ? 2 : 1;
    const uint32_t to_bytes = to_bits == 16 ? 2 : 1;
    // The number of units stays the same while their size changes: from 16 to 8 bits 12 34 becomes
    // 34, from 8 to 16 bits 34 becomes 00 34, and with undriven or unsampled lines each unit
    // becomes 0.
    const uint16_t lines = from_bits == 0 || to_bits == 0 ? 0 : to_bits == 8 ? 0xFF : 0xFFFF;
    room.clear();
    for (size_t index = 0; index < units.size() / from_bytes; ++index)
        PutUnit(room, UnitAt(units, index, from_bytes) & lines, to_bytes);
    return room;
}

} // namespace

uint32_t Sequencer::Operation::BusBits() const
{
    // The word bit wins over the byte bits, and the byte bus needs both of its bits: 0x100 alone
    // leaves the lines undriven.
    if ((config & WORD_BUS) != 0)
        return 16;
    return (config & BYTE_BUS) == BYTE_BUS ? 8 : 0;
}

uint32_t Sequencer::Operation::UnitBytes() const
{
    // An undriven bus still counts units, as one byte each, so that page sizes and divisions by
    // the unit size hold.
    return BusBits() == 16 ? 2 : 1;
}

uint32_t Sequencer::ReadControl()
{
    // The operation is ended before the value is put together, so the read that first finds it
    // over already shows its time-outs, without the busy bit.
    if (m_running && Over(*m_running))
        End();
    return m_control | m_failures | (m_running ? BUSY : 0);
}

bool Sequencer::Over(Operation& operation)
{
    // Up to the earliest end nothing has to be worked out. From then on the cycles are run once,
    // which fixes the real end, and that may be later still: with an earliest end of 1000 and a
    // real one of 1400, a look at 1100 runs the cycles and still finds it busy.
    if (!operation.ends && Clock() >= operation.earliest_end)
        Run(operation);
    return operation.ends && Clock() >= *operation.ends;
}

bool Sequencer::WriteControl(uint32_t value, const Setup& setup)
{
    // Only these two bits read back as written. A reset wins over start bits in the same value,
    // and it drops an operation without running cycles that have not run yet. The bit-error counts
    // are left alone.
    m_control = value & (RESET | INPUT_FROM_PROCESSOR);
    if ((value & RESET) != 0) {
        m_running.reset();
        m_failures = m_mismatches = 0;
    } else if ((value & (START_PROGRAM | START_COMPARE)) != 0 && m_fpga.HasSequencer()) {
        return Start(value, setup);
    }
    return false;
}

uint32_t Sequencer::BitErrors() const
{
    // With records each socket has eight bits, without them four: 20 wrong bits read 0x14 or 0xF.
    return PackSaturated(m_bit_errors, m_fpga.HasRecords() ? 2 * NIBBLE : NIBBLE);
}

void Sequencer::TimerTick()
{
    if ((m_control & RESET) != 0)
        ClearBitErrors();
}

// Ends the operation now, whatever the clock says. The processor's time does not move, since Run
// restores it.
void Sequencer::Finish()
{
    if (!m_running)
        return;
    if (!m_running->ends)
        Run(*m_running);
    End();
}

void Sequencer::LoseLines()
{
    if (!m_running)
        return;
    // The cut has to be recorded before Finish, which destroys the operation that this reference
    // names. An operation whose time is over counts as cut too if nothing has looked at it since.
    const Operation& operation = *m_running;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        const NandDie* die = operation.listeners.dies[socket];
        if (die != nullptr && InMask(operation.listeners.enabled, socket)) {
            m_cut_operations.push_back(
                {socket, die->PageOf(AddressCycles(operation, socket)), operation.program});
        }
    }
    Finish();
}

// An operation whose time is over has ended, looked at or not.
bool Sequencer::Start(uint32_t control, const Setup& setup)
{
    if (m_running) {
        if (!Over(*m_running)) {
            // The operation under way goes on undisturbed; the flag stays until a reset.
            m_failures |= STARTED_WHILE_BUSY;
            return false;
        }
        // The old operation must end before the bit errors are cleared, or its counts and records
        // would turn up as the new one's. Its time-outs and mismatches do carry over.
        End();
    }
    ClearBitErrors();
    m_running = Operation{setup};
    m_running->program = (control & START_PROGRAM) != 0;
    m_running->from_processor = (control & INPUT_FROM_PROCESSOR) != 0;
    m_running->started = Clock();
    // Until the cycles have run this is the best known end, and SurelyBusy answers from it.
    m_running->earliest_end = m_busy_until = EarliestEnd(*m_running);
    return true;
}

// The page's data cycles and the longest time of a die that takes part.
uint64_t Sequencer::EarliestEnd(const Operation& operation) const
{
    const bool verifies = operation.program && (operation.config & INTERLEAVED_VERIFY) != 0;
    uint64_t die_time = 0;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        const NandDie* die = operation.listeners.dies[socket];
        if (die == nullptr || !InMask(operation.listeners.enabled, socket))
            continue;
        const NandTimes& times = die->Times();
        // The sockets work side by side, so the slowest die counts and not the sum. An interleaved
        // verify adds a read time here and a second pass over the data below. Command and address
        // cycles are left out, which keeps this an early estimate.
        die_time = std::max(
            die_time, operation.program ? times.program + (verifies ? times.read : 0) : times.read);
    }
    const uint64_t units = operation.start & UNITS;
    return operation.started + CycleTime(operation, verifies ? 2 * units : units) + die_time;
}

// The sockets are driven side by side, each on the sequencer's own clock from the start.
void Sequencer::Run(Operation& operation)
{
    // Each socket's cycles move the shared clock, so it is set back to the start before each one
    // and restored at the end. The processor sees no time pass, and the latest finish becomes the
    // operation's end.
    const uint64_t now = Clock();
    uint64_t ends = operation.started;
    const Bytes data = PageData(operation);

    PerSocket<Bytes> found;
    // Sockets that match, time out or take no part keep the expected data as their own, and so add
    // no wrong bits in CountBitErrors.
    found.fill(data);
    uint32_t mismatches = 0;
    m_misreads.Note(operation.listeners.deselected, operation.listeners.contended);
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        if (!InMask(operation.listeners.enabled, socket))
            continue;
        Clock() = operation.started;
        if (operation.program) {
            if (!Program(operation, socket, data))
                operation.outcome.failures |= FIRST_TIME_OUT << socket;
        } else if (const std::optional<Bytes> page =
                       Read(operation, socket, data.size() / operation.UnitBytes());
                   !page) {
            operation.outcome.failures |= FIRST_TIME_OUT << socket;
        } else if (!Same(data, *page)) {
            // Only a compare gets here. A program that fails its interleaved verify is reported as
            // a time-out instead.
            mismatches |= 1 << socket;
            found[socket] = *page;
        }
        ends = std::max(ends, Clock());
    }
    if (mismatches != 0)
        CountBitErrors(operation, data, found);
    operation.outcome.mismatches = mismatches;
    Clock() = now;
    operation.ends = m_busy_until = std::max(ends, operation.earliest_end);
}

void Sequencer::End()
{
    // Needs an operation whose cycles have run. The reference points into m_running, so the reset
    // has to come last.
    Outcome& outcome = m_running->outcome;
    m_failures |= outcome.failures;
    m_mismatches |= outcome.mismatches;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket)
        m_bit_errors[socket] += outcome.bit_errors[socket];
    for (const uint32_t record : outcome.records) {
        if (m_records < MAX_RECORDS)
            m_ram.SetWord(reg::BIT_ERROR_RECORDS + m_records++ * reg::WORD_BYTES, record);
    }
    m_running.reset();
}

uint64_t Sequencer::CycleTime(const Operation& operation, uint64_t cycles)
{
    const uint64_t wait_states = (operation.config & WAIT_STATES) >> WAIT_STATES_SHIFT;
    // Multiplying first keeps the fraction until the end: 2112 cycles with one wait state are 2112
    // * 3 clocks, or 132000 ns. A single cycle without wait states is cut to 41 ns. The largest
    // page, verified with seven wait states, stays far below the 64-bit limit.
    return cycles * (CLOCKS_PER_CYCLE + wait_states) * 1'000'000'000 / CLOCK_HZ;
}

void Sequencer::Spend(const Operation& operation, uint64_t cycles)
{
    Clock() += CycleTime(operation, cycles);
}

// The status byte once the die is ready; 0 if it is not within the time-out.
uint16_t Sequencer::AwaitReady(const Operation& operation, NandDie& die)
{
    // The die is left in status output, so a caller that wants data must send another command
    // first. One cycle is for the command and one for the status.
    die.Command(nand::READ_STATUS);
    Spend(operation, 2);
    const uint64_t give_up = Clock() + READY_TIME_OUT_NANOSECONDS;
    if (const std::optional<uint64_t> ready = die.ReadyAt(); ready && *ready <= give_up) {
        Clock() = *ready;
        if (const uint16_t status = die.Read(); (status & nand::STATUS_READY) != 0)
            return status;
    }
    // A die that does not become ready costs the whole time-out. The 0 is unambiguous because a
    // status returned above has its ready bit set.
    Clock() = give_up;
    return 0;
}

// The page RAM has a start register of its own, which its first revision lacks. The other layout
// is the two RAMs end to end, if the revision has the second. Only the stream input runs round the
// end of its RAM, as the stream engine fills it.
Bytes Sequencer::PageData(const Operation& operation)
{
    const uint32_t bytes = (operation.start & UNITS) * operation.UnitBytes();
    const bool delivered =
        m_fpga.HasStream() ? operation.page_ram_connected : operation.from_processor;
    if (!delivered) {
        // Without an input the page is all zeros, and is programmed or compared as such.
        m_page.assign(bytes, 0);
        return m_page;
    }

    uint32_t units_before = (operation.start & ~SECOND_SLOT) >> OFFSET_SHIFT;
    // A start register of 0x20400800 gives 0x40 units here once the slot bit is masked. With a
    // page RAM that field counts only in revision 0, and only if it is not 0; otherwise the RAM
    // start register decides.
    if (m_fpga.HasStream() && (m_fpga.revision != 0 || units_before == 0))
        units_before = operation.ram_start;
    uint32_t offset = units_before * operation.UnitBytes();

    Bytes ring(m_ram.At(reg::FIRST_RAM), reg::DATA_RAM_BYTES);
    if (m_fpga.HasStream()) {
        ring = {m_ram.At(reg::PAGE_RAM), reg::PAGE_RAM_BYTES};
    } else if (offset >= reg::DATA_RAM_BYTES) {
        ring = {m_ram.At(reg::SECOND_RAM), reg::DATA_RAM_BYTES};
    }
    // An offset of 0x2100 has chosen the second RAM above and becomes 0x100 within it.
    offset %= ring.size();
    // The processor's data stop at the end of the RAM, the stream's at its byte count. What is
    // missing up to the page's size is filled with zeros below.
    const uint32_t taken = operation.from_processor
                               ? std::min<uint32_t>(bytes, ring.size() - offset)
                               : std::min(bytes, operation.stream_bytes);
    // Data that lie in one piece are used where they are, without a copy.
    if (taken == bytes && offset + bytes <= ring.size())
        return ring.subspan(offset, bytes);

    m_page.clear();
    // Only the first piece starts at the offset; later ones start at 0. In the page RAM of 0x4800
    // bytes, 0x1000 bytes from 0x4000 are 0x800 up to the end and 0x800 from the beginning.
    for (; m_page.size() < taken; offset = 0) {
        const Bytes piece = ring.subspan(offset);
        const size_t part = std::min(piece.size(), taken - m_page.size());
        m_page.insert(m_page.end(), piece.begin(), piece.begin() + part);
    }
    m_page.resize(bytes, 0);
    return m_page;
}

// Socket s has byte s of each address word.
std::span<const uint8_t> Sequencer::AddressCycles(const Operation& operation, uint32_t socket)
{
    const uint32_t words =
        (operation.start & SECOND_SLOT) != 0 ? SECOND_ADDRESS_WORDS : reg::ADDRESS_WORDS;
    const uint32_t cycles = operation.config & ADDRESS_CYCLES;
    for (uint32_t cycle = 0; cycle < cycles; ++cycle) {
        const uint32_t word = m_ram.Word(words + cycle * reg::WORD_BYTES);
        // Of the word 0x44332211, socket 2 takes 0x33.
        m_address_cycles.at(cycle) = static_cast<uint8_t>(word >> 8 * socket);
    }
    // The span shows a buffer that all sockets share, so the next call overwrites it.
    return std::span(m_address_cycles).first(cycles);
}

void Sequencer::SendAddress(const Operation& operation, uint32_t socket)
{
    // The socket must have a die; Program and Read check that before they call.
    const std::span<const uint8_t> cycles = AddressCycles(operation, socket);
    for (const uint8_t byte : cycles)
        operation.listeners.dies[socket]->Address(byte);
    Spend(operation, cycles.size());
}

bool Sequencer::Program(const Operation& operation, uint32_t socket, Bytes data)
{
    NandDie* die = operation.listeners.dies[socket];
    // The die may still be busy with earlier work, so its status is awaited before the first
    // command.
    if (die == nullptr || AwaitReady(operation, *die) == 0)
        return false;
    die->Command(nand::PROGRAM);
    SendAddress(operation, socket);
    die->WriteData(Across(data, operation.BusBits(), 8 * die->UnitBytes(), m_lines[socket]));
    // The two extra cycles are the program and confirm commands. They are charged before the
    // confirm is sent, so the clock already includes the transfer at that point.
    Spend(operation, data.size() / operation.UnitBytes() + 2);
    die->Command(nand::PROGRAM_CONFIRM);
    const uint16_t status = AwaitReady(operation, *die);
    // The die must be writable and must not report a failure. A time-out's status of 0 lacks the
    // writable bit and fails here as well.
    if ((status & (nand::STATUS_WRITABLE | nand::STATUS_FAILED)) != nand::STATUS_WRITABLE)
        return false;

    if ((operation.config & INTERLEAVED_VERIFY) == 0)
        return true;
    const std::optional<Bytes> found = Read(operation, socket, data.size() / operation.UnitBytes());
    return found && Same(data, *found);
}

// Nothing on a time-out.
std::optional<Bytes> Sequencer::Read(const Operation& operation, uint32_t socket, size_t units)
{
    NandDie* die = operation.listeners.dies[socket];
    if (die == nullptr || AwaitReady(operation, *die) == 0)
        return std::nullopt;
    die->Command(nand::READ_MAIN);
    SendAddress(operation, socket);
    if ((operation.config & CONFIRMED_READ) != 0)
        die->Command(nand::READ_CONFIRM);
    Spend(operation, 2);
    if (AwaitReady(operation, *die) == 0)
        return std::nullopt;
    // Waiting has left the die giving its status; this command turns it back to the page's data.
    die->Command(nand::READ_MAIN);

    const Bytes ahead = die->DataAhead();
    // A die with less data left gives a short result, which cannot match. The full number of units
    // is charged all the same.
    const Bytes found = ahead.first(std::min(units * die->UnitBytes(), ahead.size()));
    die->SkipData(found.size());
    Spend(operation, units + 1);
    // The view may lie in this socket's own buffer in m_lines. One buffer for each socket keeps
    // earlier pages intact until Run counts the bit errors of them all.
    return Across(found, 8 * die->UnitBytes(), operation.BusBits(), m_lines[socket]);
}

void Sequencer::CountBitErrors(Operation& operation, Bytes expected, const PerSocket<Bytes>& found)
{
    const uint32_t unit_bytes = operation.UnitBytes();
    Outcome& outcome = operation.outcome;
    for (uint32_t unit = 0; unit < expected.size() / unit_bytes; ++unit) {
        PerSocket<uint32_t> wrong{};
        for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
            wrong[socket] = WrongBits(expected, found[socket], unit * unit_bytes, unit_bytes);
            // The totals grow by the full number, while a record holds at most 15 for each socket,
            // even if all 16 bits of a unit are wrong.
            outcome.bit_errors[socket] += wrong[socket];
        }
        const uint32_t counts = PackSaturated(wrong, NIBBLE);
        // Unit 5 with one wrong bit on socket 0 and two on socket 2 becomes 0x00050201. Units
        // without a wrong bit leave no record.
        if (counts != 0 && m_fpga.HasRecords() && outcome.records.size() < MAX_RECORDS)
            outcome.records.push_back(unit << RECORD_POSITION_SHIFT | counts);
    }
}

void Sequencer::ClearBitErrors()
{
    m_bit_errors = {};
    // Only the records written so far are wiped, so their number must still be known here and is
    // set to 0 afterwards.
    std::fill_n(m_ram.At(reg::BIT_ERROR_RECORDS), m_records * reg::WORD_BYTES, 0);
    m_records = 0;
}

} // namespace site
