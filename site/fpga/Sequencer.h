// The page sequencer: programs a page from block RAM, or reads and compares it, on all sockets.
//
// - An operation runs on the dies that listened when it was started, whatever is suspended, resumed
//   or deselected meanwhile. Without the switch masks it reaches none.
// - It ends at the third look at the control register, or when its lines are taken away, and only
//   then reads its address words and its data.
// - A socket "times out" (control bits 4-7) if it never gets ready, if its status after a program
//   is not good, or if it fails the interleaved verify, which tolerates no bit error.
// - A compare covers every data line; the gang compare mask is the processor's alone.
// - Reading the compare queue empties it. Bit-error counts saturate, records end with the 255th,
//   and both stay until the next start.
// - Taking its lines away while it runs, before the processor has seen it end, cuts it off where it
//   is. It is recorded, and finished all the same.
// - A reset drops the operation, the time-outs and the queue. Only a reset that is held over a
//   tick of the timer clears the bit errors too, so that they can still be read for the other
//   sockets after the pulse that acknowledges a time-out.
#pragma once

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
    // The set-up registers and the bus, as they are at a start.
    struct Setup {
        uint32_t config = 0;
        uint32_t start = 0;
        uint32_t ram_start = 0;
        Listeners listeners;
    };

    Sequencer(const FpgaConfig& fpga, BlockRam& ram) : m_fpga(fpga), m_ram(ram) {}

    uint32_t ReadControl();
    void WriteControl(uint32_t value, const Setup& setup);
    uint32_t TakeCompareResult() { return std::exchange(m_mismatches, 0); }
    uint32_t BitErrors() const;

    void TimerTick();
    void Finish();
    void LoseLines();

    const std::vector<CutOperation>& CutOperations() const { return m_cut_operations; }

private:
    struct Operation : Setup {
        bool program = false;
        uint32_t polls_left = 0;

        uint32_t UnitBytes() const;
    };

    void Start(bool program, const Setup& setup);
    Bytes PageData(const Operation& operation);
    std::span<const uint8_t> AddressCycles(const Operation& operation, uint32_t socket);
    void SendAddress(const Operation& operation, uint32_t socket);
    bool Program(const Operation& operation, uint32_t socket, Bytes data);
    std::optional<Bytes> Read(const Operation& operation, uint32_t socket, size_t bytes);
    void Compare(const Operation& operation, Bytes expected);
    void CountBitErrors(Bytes expected, const PerSocket<Bytes>& found, uint32_t unit_bytes);
    void ClearBitErrors();

    const FpgaConfig& m_fpga;
    BlockRam& m_ram;
    std::optional<Operation> m_running;
    uint32_t m_control = 0;
    uint32_t m_failures = 0;
    uint32_t m_mismatches = 0;
    PerSocket<uint32_t> m_bit_errors{};
    uint32_t m_records = 0;
    std::vector<uint8_t> m_unwrapped;
    std::array<uint8_t, 7> m_address_cycles{}; // as many as the configuration can ask for
    std::vector<CutOperation> m_cut_operations;
};

} // namespace site
