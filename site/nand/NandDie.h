// One die of a part as the bus sees it: the command state machine.
//
//   FFh                      reset; clears the fail bit and leaves the OTP area
//   90h, address             read ID
//   70h                      read status, until the next command: 0x80 not write-protected,
//                            0x40 and 0x20 ready, 0x01 the last program or erase failed
//   00h, column, row, 30h    read a large page
//   00h or 50h, column, row  read a small page from its main or its spare area
//   00h or 50h alone         back to the data where it was left; one more 30h does no harm
//   80h, column, row, data, 10h   program; the column counts from the start of the page
//   60h, row, D0h            erase
//
// Columns count bus units, and a row takes as many cycles as it is given. An operation keeps the
// die busy for the part's time of it (NandTimes) in the processor's counted time; until then it
// hears only 70h and FFh. A reset or a loss of power while a program or an erase runs stops it: the
// first half of the page is programmed, or the first half of the block's pages erased, and the rest
// is as it was. The part records each such cut.
// Lines that nothing drives read 0.
#pragma once

#include "site/nand/NandConfig.h"
#include "site/nand/PageStore.h"

#include <optional>

namespace site {

class NandPart;

// A program or an erase that a reset or a loss of power stopped before it was done: the cells of
// the page, or of the block, are left neither old nor new.
struct CutRecord {
    enum Cause : uint8_t { RESET, POWER_OFF };

    PageAddress page; // page 0 for an erase
    bool erase = false;
    Cause cause = RESET;

    bool operator==(const CutRecord&) const = default;
};

struct BusCycle {
    enum Kind : uint8_t { Command, Address, Write, Read };

    Kind kind = Command;
    uint16_t value = 0;
    uint8_t die = 0;

    bool operator==(const BusCycle&) const = default;
};

class NandDie {
public:
    NandDie(NandPart& part, uint32_t number);

    void Command(uint8_t command);
    void Address(uint8_t byte);
    void Write(uint16_t unit);
    uint16_t Read();

    // Many data cycles at once: the bytes that the next reads would give, reading the first
    // `bytes` of them, and writing.
    Bytes DataAhead();
    void SkipData(size_t bytes);
    void WriteData(Bytes data);

    // The page that these address cycles of a read or a program name, column cycles first.
    PageAddress PageOf(Bytes cycles) const;

    uint32_t UnitBytes() const { return m_geometry.UnitBytes(); }
    bool Traced() const;

    // When the die will be ready, in counted time; never, if it hangs.
    std::optional<uint64_t> ReadyAt() const;
    const NandTimes& Times() const;

    void LosePower();

private:
    enum class Mode { Idle, Status, Id, ReadAddress, DataOut, DataIn, EraseAddress };

    void Trace(BusCycle::Kind kind, uint16_t value);
    void TraceData(BusCycle::Kind kind, Bytes data);
    uint16_t UnitAt(const uint8_t* bytes) const;
    uint16_t Output();
    void Obey(uint8_t command);
    void Begin(Mode mode);
    void BeginProgram();
    void Reset();
    bool CutOff(CutRecord::Cause cause);
    void Forget();
    void Abort();
    void WatchForOtp(uint8_t command);
    void EndSmallPageAddress();
    void ConfirmRead();
    void LoadPage();
    void ProgramPage();
    void EraseBlock();
    PageAddress AddressedPage();
    PageAddress PageOfRow(uint32_t row) const;
    uint8_t NextIdByte();
    uint8_t PollStatus();
    void BecomeBusy(uint64_t nanoseconds, bool for_ever);
    bool Busy() const;
    bool Listening() const;

    NandPart& m_part;
    NandGeometry m_geometry;
    uint32_t m_number;

    struct State {
        Mode mode = Mode::Idle;
        uint32_t address_cycles = 0;
        uint32_t column = 0;
        uint32_t row = 0;
        bool from_spare = false;
        size_t position = 0; // in the page register
        size_t id_position = 0;
        size_t otp_commands = 0; // heard so far
        bool in_otp = false;
        bool failed = false;
        bool hung = false;
        uint64_t busy_until = 0;
    } m_state;

    // The last program or erase, and what it changed, for a reset that stops it.
    struct Pending {
        enum Kind : uint8_t { None, Program, Erase };

        Kind kind = None;
        PageAddress address;
        bool otp = false;
        std::vector<PageStore::Page> before; // the page, or the pages that stay in an erase
    } m_pending;

    PageStore::Page m_output;     // the page register after a read
    std::vector<uint8_t> m_input; // and before a program
};

} // namespace site
