// The cycles that the sequencer runs, and how it judges them.
#include "site/fpga/Sequencer.h"

#include "site/nand/Protocol.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace site {

namespace {

// The control register.
constexpr uint32_t BUSY = 0x1;
constexpr uint32_t STARTED_WHILE_BUSY = 0x2;
constexpr uint32_t FIRST_TIME_OUT = 0x10;
constexpr uint32_t START_PROGRAM = 0x100;
constexpr uint32_t START_COMPARE = 0x600;
constexpr uint32_t RESET = 0x10000;
constexpr uint32_t INPUT_FROM_PROCESSOR = 0x20000;

// The configuration register.
constexpr uint32_t ADDRESS_CYCLES = 0x7;
constexpr uint32_t CONFIRMED_READ = 0x10;
constexpr uint32_t INTERLEAVED_VERIFY = 0x20;
constexpr uint32_t WIDE_BUS = 0x400;

// The start register.
constexpr uint32_t UNITS = 0xFFFF;
constexpr uint32_t SECOND_SLOT = 0x20000000;
constexpr uint32_t OFFSET_SHIFT = 16;

constexpr uint32_t SECOND_ADDRESS_WORDS = reg::ADDRESS_WORDS + 0x20;
constexpr uint32_t MAX_RECORDS = 255;
constexpr uint32_t RECORD_POSITION_SHIFT = 16;
constexpr uint32_t NIBBLE = 4;
constexpr uint32_t POLLS_WHILE_BUSY = 2;
constexpr uint32_t STATUS_POLLS = 100;

// The status byte once the die is ready; 0 if it stays busy.
uint16_t AwaitReady(NandDie& die)
{
    die.Command(nand::READ_STATUS);
    for (uint32_t poll = 0; poll < STATUS_POLLS; ++poll) {
        if (const uint16_t status = die.Read(); (status & nand::STATUS_READY) != 0)
            return status;
    }
    return 0;
}

bool Same(Bytes expected, Bytes found)
{
    return found.size() == expected.size() &&
           (found.empty() || std::memcmp(expected.data(), found.data(), found.size()) == 0);
}

// What a die does not deliver reads 0.
uint32_t WrongBits(Bytes expected, Bytes found, size_t first, size_t bytes)
{
    uint32_t bits = 0;
    for (size_t at = first; at < first + bytes; ++at)
        bits += std::popcount<uint8_t>(expected[at] ^ (at < found.size() ? found[at] : 0));
    return bits;
}

// A field of `width` bits for each socket.
uint32_t PackSaturated(const PerSocket<uint32_t>& counts, uint32_t width)
{
    uint32_t packed = 0;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket)
        packed |= std::min(counts[socket], (1u << width) - 1) << width * socket;
    return packed;
}

} // namespace

uint32_t Sequencer::Operation::UnitBytes() const
{
    return (config & WIDE_BUS) != 0 ? 2 : 1;
}

uint32_t Sequencer::ReadControl()
{
    if (m_running && m_running->polls_left-- == 0)
        Finish();
    return m_control | m_failures | (m_running ? BUSY : 0);
}

void Sequencer::WriteControl(uint32_t value, const Setup& setup)
{
    m_control = value & (RESET | INPUT_FROM_PROCESSOR);
    if ((value & RESET) != 0) {
        m_running.reset();
        m_failures = m_mismatches = 0;
    } else if ((value & (START_PROGRAM | START_COMPARE)) != 0 && m_fpga.HasSequencer()) {
        Start((value & START_PROGRAM) != 0, setup);
    }
}

uint32_t Sequencer::BitErrors() const
{
    return PackSaturated(m_bit_errors, m_fpga.HasRecords() ? 2 * NIBBLE : NIBBLE);
}

void Sequencer::TimerTick()
{
    if ((m_control & RESET) != 0)
        ClearBitErrors();
}

void Sequencer::Finish()
{
    if (!m_running)
        return;
    const Operation operation = *m_running;
    m_running.reset();

    const Bytes data = PageData(operation);
    if (!operation.program)
        return Compare(operation, data);
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        if (InMask(operation.listeners.enabled, socket) && !Program(operation, socket, data))
            m_failures |= FIRST_TIME_OUT << socket;
    }
}

void Sequencer::LoseLines()
{
    if (!m_running)
        return;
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

void Sequencer::Start(bool program, const Setup& setup)
{
    if (m_running) {
        m_failures |= STARTED_WHILE_BUSY;
        return;
    }
    ClearBitErrors();
    m_running = Operation{setup, program, POLLS_WHILE_BUSY};

    // A part of the other width makes no sense of the cycles.
    for (NandDie*& die : m_running->listeners.dies) {
        if (die != nullptr && die->UnitBytes() != m_running->UnitBytes())
            die = nullptr;
    }
}

// The page RAM is a ring with a start register of its own, which its first revision lacks. The
// other layout is the two RAMs end to end, if the revision has the second.
Bytes Sequencer::PageData(const Operation& operation)
{
    const uint32_t bytes = (operation.start & UNITS) * operation.UnitBytes();
    uint32_t units_before = (operation.start & ~SECOND_SLOT) >> OFFSET_SHIFT;
    if (m_fpga.HasStream() && (m_fpga.revision != 0 || units_before == 0))
        units_before = operation.ram_start;
    uint32_t offset = units_before * operation.UnitBytes();

    Bytes ring(m_ram.At(reg::FIRST_RAM), reg::DATA_RAM_BYTES);
    if (m_fpga.HasStream()) {
        ring = {m_ram.At(reg::PAGE_RAM), reg::PAGE_RAM_BYTES};
    } else if (offset >= reg::DATA_RAM_BYTES) {
        ring = {m_ram.At(reg::SECOND_RAM), reg::DATA_RAM_BYTES};
    }
    offset %= ring.size();
    if (offset + bytes <= ring.size())
        return ring.subspan(offset, bytes);

    m_unwrapped.clear();
    for (; m_unwrapped.size() < bytes; offset = 0) {
        const Bytes piece = ring.subspan(offset);
        const size_t taken = std::min(piece.size(), bytes - m_unwrapped.size());
        m_unwrapped.insert(m_unwrapped.end(), piece.begin(), piece.begin() + taken);
    }
    return m_unwrapped;
}

// Socket s has byte s of each address word.
std::span<const uint8_t> Sequencer::AddressCycles(const Operation& operation, uint32_t socket)
{
    const uint32_t words =
        (operation.start & SECOND_SLOT) != 0 ? SECOND_ADDRESS_WORDS : reg::ADDRESS_WORDS;
    const uint32_t cycles = operation.config & ADDRESS_CYCLES;
    for (uint32_t cycle = 0; cycle < cycles; ++cycle) {
        const uint32_t word = m_ram.Word(words + cycle * reg::WORD_BYTES);
        m_address_cycles.at(cycle) = static_cast<uint8_t>(word >> 8 * socket);
    }
    return std::span(m_address_cycles).first(cycles);
}

void Sequencer::SendAddress(const Operation& operation, uint32_t socket)
{
    for (const uint8_t byte : AddressCycles(operation, socket))
        operation.listeners.dies[socket]->Address(byte);
}

bool Sequencer::Program(const Operation& operation, uint32_t socket, Bytes data)
{
    NandDie* die = operation.listeners.dies[socket];
    if (die == nullptr || AwaitReady(*die) == 0)
        return false;
    die->Command(nand::PROGRAM);
    SendAddress(operation, socket);
    die->WriteData(data);
    die->Command(nand::PROGRAM_CONFIRM);
    if ((AwaitReady(*die) & (nand::STATUS_WRITABLE | nand::STATUS_FAILED)) != nand::STATUS_WRITABLE)
        return false;

    if ((operation.config & INTERLEAVED_VERIFY) == 0)
        return true;
    const std::optional<Bytes> found = Read(operation, socket, data.size());
    return found && Same(data, *found);
}

// Nothing on a time-out.
std::optional<Bytes> Sequencer::Read(const Operation& operation, uint32_t socket, size_t bytes)
{
    NandDie* die = operation.listeners.dies[socket];
    if (die == nullptr || AwaitReady(*die) == 0)
        return std::nullopt;
    die->Command(nand::READ_MAIN);
    SendAddress(operation, socket);
    if ((operation.config & CONFIRMED_READ) != 0)
        die->Command(nand::READ_CONFIRM);
    if (AwaitReady(*die) == 0)
        return std::nullopt;
    die->Command(nand::READ_MAIN);

    const Bytes ahead = die->DataAhead();
    const Bytes found = ahead.first(std::min(bytes, ahead.size()));
    die->SkipData(found.size());
    return found;
}

void Sequencer::Compare(const Operation& operation, Bytes expected)
{
    PerSocket<Bytes> found;
    found.fill(expected);
    uint32_t mismatches = 0;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        if (!InMask(operation.listeners.enabled, socket))
            continue;
        const std::optional<Bytes> page = Read(operation, socket, expected.size());
        if (!page) {
            m_failures |= FIRST_TIME_OUT << socket;
        } else if (!Same(expected, *page)) {
            mismatches |= 1 << socket;
            found[socket] = *page;
        }
    }
    if (mismatches != 0)
        CountBitErrors(expected, found, operation.UnitBytes());
    m_mismatches |= mismatches;
}

void Sequencer::CountBitErrors(Bytes expected, const PerSocket<Bytes>& found, uint32_t unit_bytes)
{
    for (uint32_t unit = 0; unit < expected.size() / unit_bytes; ++unit) {
        PerSocket<uint32_t> wrong{};
        for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
            wrong[socket] = WrongBits(expected, found[socket], unit * unit_bytes, unit_bytes);
            m_bit_errors[socket] += wrong[socket];
        }
        const uint32_t counts = PackSaturated(wrong, NIBBLE);
        if (counts != 0 && m_fpga.HasRecords() && m_records < MAX_RECORDS) {
            m_ram.SetWord(reg::BIT_ERROR_RECORDS + m_records++ * reg::WORD_BYTES,
                          unit << RECORD_POSITION_SHIFT | counts);
        }
    }
}

void Sequencer::ClearBitErrors()
{
    m_bit_errors = {};
    std::fill_n(m_ram.At(reg::BIT_ERROR_RECORDS), m_records * reg::WORD_BYTES, 0);
    m_records = 0;
}

} // namespace site
