// The page sequencer: programs a page from block RAM, or reads and compares it, on all sockets.
//
// - An operation runs on the dies that listened when it was started, whatever is suspended, resumed
//   or deselected meanwhile. Without the switch masks it reaches none. It waits for each of them
//   to be ready by reading its status, which is recorded for a part that had no die or more than
//   one selected.
// - It runs beside the processor in counted time, from its start: it waits until each die is
//   ready, gives it a bus cycle of two clocks of 48 MHz and the wait states of configuration bits
//   12-14 for every command, address and data unit, and waits out the die's own time. It is busy
//   until then. Its cycles reach the dies, and it reads its address words and its data, at the
//   first look at the control register once the page could be done, at the next start, or when its
//   lines are taken away.
// - Configuration bits 8-9 make the data bus 8 bits wide, bit 10 16 bits. Without either the data
//   lines are not driven. A part of the other width takes and gives the lines it has: an 8-bit
//   part the low byte of each 16-bit unit, a 16-bit part a byte in its low half.
// - Control bit 17 takes the data from the block RAM that the processor writes, up to the RAM's
//   end; clear, from the stream engine: round the page RAM from the RAM start register, for as
//   many bytes as the smaller of the two byte counts. An engine without a stream engine has no such
//   input. On engines with a page RAM the block-RAM multiplexer must give it to the sequencer
//   (stream control bits 30-31 = 2). Data that no input delivers read 0.
// - A socket "times out" (control bits 4-7) if it is not ready within 5 ms, if its status after a
//   program is not good, or if it fails the interleaved verify, which tolerates no bit error.
// - A compare covers every data line; the gang compare mask is the processor's alone.
// - Reading the compare queue empties it. Bit-error counts saturate, records end with the 255th,
//   and both stay until the next start.
// - Taking its lines away while it runs, before the processor has seen it end, cuts it off where it
//   is. It is recorded, and finished all the same.
// - A reset drops the operation, the time-outs and the queue. Only a reset that is held over a
//   tick of the timer clears the bit errors too, so that they can still be read for the other
//   sockets after the pulse that acknowledges a time-out.
#pragma once

#include "platform/host/Processor.h"
#include "site/fpga/BlockRam.h"
#include "site/fpga/FpgaConfig.h"
#include "site/fpga/SocketBus.h"

#include <optional>

namespace site {

// A program or compare that lost its lines on this socket while it ran.
struct CutOperation {
    uint32_t socket = 0;
    PageAddress page;
    bool program = false;

    bool operator==(const CutOperation&) const = default;
};

class Sequencer {
public:
    static constexpr uint32_t BUSY = 0x1; // of the control register

    // The set-up registers and the bus, as they are at a start.
    struct Setup {
        uint32_t config = 0;
        uint32_t start = 0;
        uint32_t ram_start = 0;
        uint32_t stream_bytes = 0;       // the smaller byte count
        bool page_ram_connected = false; // by the block-RAM multiplexer
        Listeners listeners;
    };

    // Its status reads of parts that no single die answers go to `misreads`.
    Sequencer(const FpgaConfig& fpga, BlockRam& ram, StatusMisreads& misreads)
        : m_fpga(fpga), m_ram(ram), m_misreads(misreads)
    {}

    uint32_t ReadControl();
    // True when it sets out on an operation, whose cycles end whatever the parts were doing.
    bool WriteControl(uint32_t value, const Setup& setup);

    // While it is, the control register reads as BusyControl, and nothing else happens.
    bool SurelyBusy() const
    {
        return m_running && platform::host::processor.nanoseconds < m_busy_until;
    }
    uint32_t BusyControl() const { return m_control | m_failures | BUSY; }
    uint32_t TakeCompareResult() { return std::exchange(m_mismatches, 0); }
    uint32_t BitErrors() const;

    void TimerTick();
    void Finish();
    void LoseLines();

    const std::vector<CutOperation>& CutOperations() const { return m_cut_operations; }

private:
    // What an operation found, made known when it ends.
    struct Outcome {
        uint32_t failures = 0;
        uint32_t mismatches = 0;
        PerSocket<uint32_t> bit_errors{};
        std::vector<uint32_t> records;
    };

    struct Operation : Setup {
        bool program = false;
        bool from_processor = false; // control bit 17
        uint64_t started = 0;
        uint64_t earliest_end = 0;    // if no die had to be waited for
        std::optional<uint64_t> ends; // once its cycles have run
        Outcome outcome;

        uint32_t UnitBytes() const;
        uint32_t BusBits() const;
    };

    bool Start(uint32_t control, const Setup& setup);
    void Run(Operation& operation);
    void End();
    bool Over(Operation& operation);
    static uint64_t CycleTime(const Operation& operation, uint64_t cycles);
    uint64_t EarliestEnd(const Operation& operation) const;
    void Spend(const Operation& operation, uint64_t cycles);
    uint16_t AwaitReady(const Operation& operation, NandDie& die);
    Bytes PageData(const Operation& operation);
    std::span<const uint8_t> AddressCycles(const Operation& operation, uint32_t socket);
    void SendAddress(const Operation& operation, uint32_t socket);
    bool Program(const Operation& operation, uint32_t socket, Bytes data);
    std::optional<Bytes> Read(const Operation& operation, uint32_t socket, size_t units);
    void CountBitErrors(Operation& operation, Bytes expected, const PerSocket<Bytes>& found);
    void ClearBitErrors();

    const FpgaConfig& m_fpga;
    BlockRam& m_ram;
    StatusMisreads& m_misreads;
    std::optional<Operation> m_running;
    uint64_t m_busy_until = 0; // of the running operation, as far as it is known
    uint32_t m_control = 0;
    uint32_t m_failures = 0;
    uint32_t m_mismatches = 0;
    PerSocket<uint32_t> m_bit_errors{};
    uint32_t m_records = 0;
    std::vector<uint8_t> m_page;               // when the data are not the RAM's as they stand
    PerSocket<std::vector<uint8_t>> m_lines;   // what a part of the other width gives or takes
    std::array<uint8_t, 7> m_address_cycles{}; // as many as the configuration can ask for
    std::vector<CutOperation> m_cut_operations;
};

} // namespace site
