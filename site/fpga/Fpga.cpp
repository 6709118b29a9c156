// The socket engine: which dies hear a cycle, and what the gang and single-socket registers do.
#include "site/fpga/Fpga.h"
#include "site/nand/Protocol.h"

#include <algorithm>
#include <bit>

namespace site {

namespace {

// CONTROL, in the legacy pin mode.
constexpr uint32_t LEGACY_CHIP_ENABLES = 0xF;
constexpr uint32_t LEGACY_CLE_LINE = 4;
constexpr uint32_t LEGACY_ALE_LINE = 5;

// MODE
constexpr uint32_t OWN_COMPARE_VALUES = 0x8;
constexpr uint32_t LEGACY_PINS = 0x110;

// SOCKET_CONTROL
constexpr uint32_t PARK_DATA_LINES = 0x40;

// SOCKET_SELECT
constexpr uint32_t READ_SOCKET = 0x0300;
constexpr uint32_t READ_SOCKET_SHIFT = 8;
constexpr uint32_t ENABLED = 0xF000;
constexpr uint32_t ENABLED_SHIFT = 12;

uint32_t WithField(uint32_t word, uint32_t field, uint32_t value)
{
    return (word & ~field) | (value & field);
}

// The bits of a register that have a say in who hears the processor's cycles.
uint32_t ConnectingBits(uint32_t address)
{
    switch (address) {
    case reg::CONTROL:
        return LEGACY_CHIP_ENABLES;
    case reg::MODE:
        return LEGACY_PINS;
    case reg::DATA_ENABLE:
    case reg::SOCKET_CONTROL:
        return 0;
    default:
        return ~0u;
    }
}

} // namespace

void Fpga::Insert(uint32_t socket, NandPart* part)
{
    m_sequencer.Finish();
    m_sockets.EndBurst();
    if (m_parts.at(socket) != nullptr)
        m_parts[socket]->SetPower(false);
    m_parts[socket] = part;
    DriveSupplyPins();
    Reconnect();
}

void Fpga::SetPower(bool on)
{
    m_powered = on;
    DriveSupplyPins();
}

void Fpga::SetWriteProtect(bool on)
{
    m_write_protected = on;
    DriveSupplyPins();
}

void Fpga::SetChipEnable(uint32_t die, bool selected)
{
    CountGivenUpPoll();
    m_selected_dies = WithField(m_selected_dies, 1u << die, uint32_t{selected} << die);
    Reconnect();
}

void Fpga::SetEnabledSockets(uint32_t mask)
{
    WriteLineRegister(reg::SOCKET_SELECT,
                      WithField(Held(reg::SOCKET_SELECT), ENABLED, mask << ENABLED_SHIFT));
}

uint32_t Fpga::EnabledSockets() const
{
    return (Held(reg::SOCKET_SELECT) & ENABLED) >> ENABLED_SHIFT;
}

void Fpga::RouteReadWindow(uint32_t socket)
{
    WriteLineRegister(reg::SOCKET_SELECT, WithField(Held(reg::SOCKET_SELECT), READ_SOCKET,
                                                    socket << READ_SOCKET_SHIFT));
}

void Fpga::SeekStream(StreamSource source, uint64_t position)
{
    m_stream.Seek(std::move(source), position);
}

void Fpga::DriveSupplyPins()
{
    m_sockets.EndBurst();
    for (NandPart* part : m_parts) {
        if (part == nullptr)
            continue;
        part->SetPower(m_powered);
        part->SetWriteProtect(m_write_protected);
    }
}

bool Fpga::LegacyPins() const
{
    return (Held(reg::MODE) & LEGACY_PINS) == LEGACY_PINS;
}

// It needs the data lines and the latches; the processor needs all of its lines.
bool Fpga::SequencerHasLines() const
{
    return Held(reg::SWITCH_DATA) != 0 && Held(reg::SWITCH_ADDRESS) != 0;
}

bool Fpga::ProcessorHasLines() const
{
    return (Held(reg::SWITCH_DATA) | Held(reg::SWITCH_ADDRESS) | Held(reg::SWITCH_STROBE)) == 0;
}

bool Fpga::DataLinesParked() const
{
    return (Held(reg::SOCKET_CONTROL) & PARK_DATA_LINES) != 0;
}

SocketBus::Latch Fpga::RaisedLatch() const
{
    if (InMask(Held(reg::CONTROL), LegacyPins() ? LEGACY_CLE_LINE : m_config.cle_line))
        return SocketBus::Latch::Command;
    if (InMask(Held(reg::CONTROL), LegacyPins() ? LEGACY_ALE_LINE : m_config.ale_line))
        return SocketBus::Latch::Address;
    return SocketBus::Latch::Data;
}

// Who would hear a cycle on the pins as they are.
Listeners Fpga::Listening() const
{
    Listeners listeners = {.enabled = EnabledSockets()};
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        NandPart* part = m_parts[socket];
        if (part == nullptr || !InMask(listeners.enabled, socket))
            continue;
        uint32_t selected = m_selected_dies;
        if (LegacyPins() && !InMask(Held(reg::CONTROL), socket))
            selected |= 1;
        selected &= (1u << part->Geometry().dies) - 1;
        if (std::has_single_bit(selected))
            listeners.dies[socket] = &part->Die(std::countr_zero(selected));
        else if (selected == 0)
            listeners.deselected |= 1u << socket;
        else
            listeners.contended |= 1u << socket;
    }
    return listeners;
}

// Whatever changes who hears the processor comes here, so that a cycle need not ask. Answers the
// sockets that heard it before and no longer do, or whose die is another now.
uint32_t Fpga::Reconnect()
{
    if (!SequencerHasLines())
        m_sequencer.LoseLines();
    const Listeners before =
        std::exchange(m_heard, ProcessorHasLines() ? Listening() : Listeners{});
    m_unanswered = m_heard.deselected | m_heard.contended << SOCKETS;
    m_sockets.Connect(m_heard.dies);

    uint32_t taken_away = before.enabled & ~m_heard.enabled;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        if (before.dies[socket] != nullptr && before.dies[socket] != m_heard.dies[socket])
            taken_away |= 1u << socket;
    }
    return taken_away;
}

// A register that changes what the next cycle is, or who hears it.
void Fpga::WriteLineRegister(uint32_t address, uint32_t value)
{
    m_sockets.EndBurst();
    const uint32_t changed = std::exchange(Held(address), value) ^ value;
    if ((changed & ConnectingBits(address)) == 0)
        return;
    const uint32_t taken_away = Reconnect();
    // One of CONTROL's is no more than the processor's own choice of die.
    if (address != reg::CONTROL)
        LeaveOutOfPoll(taken_away);
}

void Fpga::WriteGang(uint16_t value)
{
    if (DataLinesParked())
        return;
    const uint32_t own_bits = Held(reg::DATA_ENABLE);
    PerSocket<uint16_t> values{};
    for (uint32_t socket = 0; socket < SOCKETS; ++socket)
        values[socket] = static_cast<uint16_t>(WithField(value, own_bits, OwnData(socket)));

    const SocketBus::Latch latch = RaisedLatch();
    // A part that is told to put its status out again stays in the same poll, unless the compare
    // registers were set since: that READ STATUS begins another wait, with a poll of its own.
    if (latch == SocketBus::Latch::Command && value == nand::READ_STATUS) {
        if (m_poll.compare_set)
            CloseStatusPoll();
        if (!std::exchange(m_poll.open, true))
            m_poll.unrecorded = ~0u;
        m_poll.counted = 0xFFFF;
    } else {
        EndStatusPoll();
    }
    m_sockets.Write(latch, values);
    if (latch == SocketBus::Latch::Data && own_bits == 0)
        m_sockets.OfferWriteBurst();
}

uint16_t Fpga::ReadGang()
{
    if (DataLinesParked())
        return 0;
    const uint32_t enabled = EnabledSockets();
    const bool own_values = (Held(reg::MODE) & OWN_COMPARE_VALUES) != 0;
    m_sockets.Read(enabled);

    uint16_t mismatches = 0;
    for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
        const uint32_t expected = own_values ? OwnData(socket) : Held(reg::COMPARE);
        if (InMask(enabled, socket) && Differs(m_sockets.LastRead(socket), expected))
            mismatches |= 1 << socket;
    }
    ReadStatus(mismatches);
    if (!own_values)
        m_sockets.OfferReadBurst(SocketBus::GANG, enabled);
    return mismatches;
}

// The chip enables may change between any two reads of a poll: each read is of the parts that
// hear it then.
void Fpga::RecordMisreads()
{
    const uint32_t unrecorded = m_unanswered & m_poll.unrecorded;
    m_misreads.Note(unrecorded & ((1u << SOCKETS) - 1), unrecorded >> SOCKETS);
    m_poll.unrecorded &= ~unrecorded;
}

// The wait for the dies that were selected is over; the parts still give their status.
void Fpga::CountGivenUpPoll()
{
    if (m_poll.mismatches != 0)
        ++m_given_up_polls;
    m_poll.counted = m_poll.mismatches = 0;
}

// Parts that no longer hear the processor are out of the wait. Where one of them still differed,
// or none of the parts did, the wait is over, as at a chip enable of the firmware's: the poll
// counts no more, and was given up in the first case. Where only parts that stay differ, it goes on
// for them. The read window routed elsewhere takes nobody away.
void Fpga::LeaveOutOfPoll(uint32_t sockets)
{
    if (sockets == 0)
        return;
    const bool goes_on = m_poll.mismatches != 0 && (m_poll.mismatches & sockets) == 0;
    if (goes_on)
        m_poll.counted &= static_cast<uint16_t>(~sockets);
    else
        CountGivenUpPoll();
}

void Fpga::CloseStatusPoll()
{
    CountGivenUpPoll();
    m_poll = {};
}

uint32_t Fpga::GivenUpPolls() const
{
    return m_given_up_polls + (m_poll.mismatches != 0 ? 1 : 0);
}

uint16_t Fpga::ReadSingle()
{
    EndStatusPoll();
    const uint32_t socket = (Held(reg::SOCKET_SELECT) & READ_SOCKET) >> READ_SOCKET_SHIFT;
    m_sockets.Read(1 << socket);
    const uint16_t value = m_sockets.LastRead(socket);
    m_sockets.OfferReadBurst(SocketBus::WINDOW, 1 << socket);
    return value;
}

void Fpga::WriteSequencerControl(uint32_t value)
{
    const Listeners listeners =
        SequencerHasLines() ? Listening() : Listeners{.enabled = EnabledSockets()};
    const uint32_t stream_bytes =
        std::min(m_far_registers.at(reg::STREAM_COUNT_A), m_far_registers.at(reg::STREAM_COUNT_B));
    const bool started =
        m_sequencer.WriteControl(value, {.config = Held(reg::SEQ_CONFIG),
                                         .start = Held(reg::SEQ_START),
                                         .ram_start = Held(reg::SEQ_RAM_START),
                                         .stream_bytes = stream_bytes,
                                         .page_ram_connected = m_stream.PageRamToSequencer(),
                                         .listeners = listeners});
    if (started && SequencerHasLines())
        EndStatusPoll();
}

} // namespace site
