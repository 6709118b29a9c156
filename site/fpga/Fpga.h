// The controller's bus as the module finds it: the FPGA socket engine with its four sockets, the
// memory controller's chip selects and the timer. RegisterMap.h has the addresses.
//
// - Only enabled sockets see cycles and are compared. An empty one, or one in which no die or more
//   than one is selected, reads 0.
// - In the legacy pin mode (mode bits 4 and 8) control bits 0-3 are each socket's chip enable of
//   die 0, and CLE and ALE are bits 4 and 5. Otherwise the latches are where the adapter has them.
// - While bit 6 of the socket control register is set the gang data register only parks the data
//   lines, and makes no cycle.
// - While the switch masks give the lines to the sequencer, the processor's cycles reach no part.
// - It watches status polls: the reads of the gang data register that follow a READ STATUS (70h)
//   command, up to the next cycle of another kind, the processor's or that of a sequencer started
//   with the lines, or up to a READ STATUS that follows a write to the compare registers, which
//   begins the poll of another wait; one with no such write between is the same wait's. A write to
//   any register but the gang data register makes no bus cycle, and the parts go on giving their
//   status through it: the compare registers set, the lines lent to the sequencer and taken back,
//   the data lines parked, the read window routed. In the legacy pin mode one to CONTROL or MODE
//   may change the chip enables, which each read then finds. A poll that ends while a socket still
//   differs has been given up. So has one in which, while a socket still differs, the firmware
//   changes a chip enable, or a write to a register but CONTROL takes that socket away from the
//   processor. Either ends the wait: from then on the poll counts no more, though it goes on and
//   its reads still give the parts' status. A write that takes away only parts that are ready,
//   while one that stays still differs, leaves the wait to those that stay.
//   A status read of an enabled part that no single die answers is recorded against the module,
//   once a poll for each socket, at whichever read finds it so: with no die selected the part
//   reads as busy for ever, and with more than one the dies drive the bus against each other. So
//   are the sequencer's waits for its parts.
// - Every access takes FpgaConfig::ACCESS_NANOSECONDS of the processor's counted time.
// - The timer moves on by one at every second look.
#pragma once

#include "platform/host/Bus.h"
#include "platform/host/Processor.h"
#include "site/fpga/Sequencer.h"
#include "site/fpga/StreamEngine.h"
#include "site/nand/NandPart.h"

#include <map>

namespace site {

class Fpga final : public platform::host::Bus {
public:
    explicit Fpga(FpgaConfig config = {});
    Fpga(const Fpga&) = delete;
    Fpga& operator=(const Fpga&) = delete;

    // The firmware's side. Sockets go by index, 0-3, and by masks with bit s for index s. At first
    // they are empty, disabled, unpowered, write-protected and deselected.

    // Null empties the socket. The part must stay for as long as the FPGA is used.
    void Insert(uint32_t socket, NandPart* part);
    void SetPower(bool on);
    void SetWriteProtect(bool on);
    void SetChipEnable(uint32_t die, bool selected);
    void SetEnabledSockets(uint32_t mask);
    uint32_t EnabledSockets() const;
    void RouteReadWindow(uint32_t socket);

    // Due whenever the firmware's idea of the stream's position changes: the module expects the
    // 8192 bytes at that position to be in the page RAM already.
    void SeekStream(StreamSource source, uint64_t position);

    // For tests.
    std::vector<StuckBits>& Faults() { return m_config.stuck_bits; }
    const std::vector<uint32_t>& StrayAccesses() const { return m_stray_accesses; } // to nothing
    const std::vector<CutOperation>& CutOperations() const { return m_sequencer.CutOperations(); }
    // A socket index for each status poll that read a part whose chip was deselected, and for each
    // that read a part with more than one die selected.
    const std::vector<uint32_t>& DeselectedStatusReads() const { return m_misreads.deselected; }
    const std::vector<uint32_t>& ContendedStatusReads() const { return m_misreads.contended; }
    // The status polls that ended with a socket still differing: a part that failed, or one that
    // the module gave up waiting for.
    uint32_t GivenUpPolls() const;

    // The module's side.
    uint16_t Read16(uint32_t address) override;
    uint32_t Read32(uint32_t address) override;
    void Write16(uint32_t address, uint16_t value) override;
    void Write32(uint32_t address, uint32_t value) override;
    void WriteWords(uint32_t address, const uint8_t* bytes, size_t words) override;
    void ReadWords(uint32_t address, uint8_t* bytes, size_t words) override;
    uint32_t ReadImmr() override;

private:
    static constexpr uint32_t WINDOW_WORDS =
        (reg::SEQ_RAM_START - reg::WINDOW) / reg::WORD_BYTES + 1;

    uint32_t& Held(uint32_t address) { return m_window[(address - reg::WINDOW) / reg::WORD_BYTES]; }
    uint32_t Held(uint32_t address) const
    {
        return m_window[(address - reg::WINDOW) / reg::WORD_BYTES];
    }
    uint32_t OwnData(uint32_t socket) const
    {
        return Held(reg::SOCKET_DATA + socket * reg::WORD_BYTES);
    }
    bool Differs(uint32_t found, uint32_t expected) const
    {
        return ((found ^ expected) & ~Held(reg::COMPARE_MASK)) != 0;
    }
    bool IsRam(uint32_t address, size_t bytes = reg::WORD_BYTES) const
    {
        return BlockRam::Holds(address, bytes) && m_has_ram;
    }

    static void Spend(uint64_t accesses = 1)
    {
        platform::host::processor.nanoseconds += accesses * FpgaConfig::ACCESS_NANOSECONDS;
    }

    uint32_t* Storage(uint32_t address);
    uint32_t ReadWithFaults(uint32_t address);
    uint32_t ReadRegister(uint32_t address);
    void WriteRegister(uint32_t address, uint32_t value);
    uint16_t ReadTimer();

    void DriveSupplyPins();
    bool LegacyPins() const;
    bool SequencerHasLines() const;
    bool ProcessorHasLines() const;
    bool DataLinesParked() const;
    SocketBus::Latch RaisedLatch() const;
    Listeners Listening() const;
    uint32_t Reconnect();
    void WriteLineRegister(uint32_t address, uint32_t value);
    void WriteGang(uint16_t value);
    uint16_t ReadGang();
    uint16_t ReadSingle();
    void WriteSequencerControl(uint32_t value);
    // At every read of the gang data register, which a CPU-driven job makes millions of times for
    // its polls alone: it does nothing outside a poll.
    void ReadStatus(uint16_t mismatches)
    {
        m_poll.mismatches = mismatches & m_poll.counted;
        if ((m_unanswered & m_poll.unrecorded) != 0) [[unlikely]]
            RecordMisreads();
    }
    void RecordMisreads();
    // The next READ STATUS of the poll under way, if any, begins another wait.
    void NoteCompareSet() { m_poll.compare_set |= m_poll.open; }
    void CountGivenUpPoll();
    void LeaveOutOfPoll(uint32_t sockets);
    void EndStatusPoll()
    {
        if (m_poll.open) [[unlikely]]
            CloseStatusPoll();
    }
    void CloseStatusPoll();

    std::array<uint32_t, WINDOW_WORDS> m_window{};
    SocketBus m_sockets;
    FpgaConfig m_config;
    bool m_has_ram;
    std::map<uint32_t, uint32_t> m_far_registers;
    BlockRam m_ram;
    StatusMisreads m_misreads;
    Sequencer m_sequencer{m_config, m_ram, m_misreads};
    StreamEngine m_stream{m_ram};

    PerSocket<NandPart*> m_parts{};
    bool m_powered = false;
    bool m_write_protected = true;
    uint32_t m_selected_dies = 0; // by the firmware's pins
    // The enabled sockets in which no single die hears the processor: bit s, none in socket
    // index s; bit SOCKETS + s, more than one.
    uint32_t m_unanswered = 0;
    Listeners m_heard; // the processor's cycles
    uint32_t m_timer_reads = 0;
    std::vector<uint32_t> m_stray_accesses;

    // The status poll under way, if any.
    struct StatusPoll {
        bool open = false;        // the parts give their status
        uint16_t counted = 0;     // all ones from the READ STATUS until the wait is over
        uint16_t mismatches = 0;  // at its last read while counted
        uint32_t unrecorded = 0;  // of m_unanswered, while open
        bool compare_set = false; // since the last READ STATUS
    };
    StatusPoll m_poll;
    uint32_t m_given_up_polls = 0;
};

} // namespace site
