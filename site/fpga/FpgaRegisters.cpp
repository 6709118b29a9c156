// The FPGA's address decoder: which access reaches which register or RAM.
#include "site/fpga/Fpga.h"

#include <cstring>

namespace site {

namespace {

// Decodes what the processor reads and writes, and charges each access to counted time before
// acting on it. The accessors try short paths for burst data and RAM first; the rest falls through
// to ReadRegister and WriteRegister, which hand an address to the sockets, sequencer or stream
// engine, or to plain storage. Stuck bits are laid over values on the way out, so short cuts that
// would pass them over are barred while there are some. An address that nothing claims is
// recorded, reads 0 and swallows writes.
constexpr uint32_t REVISION_SHIFT = 24;
constexpr uint32_t ALL_CHIP_ENABLES_HIGH = 0xF;

// The memory controller as the boot code leaves it.
constexpr uint32_t BOOT_FLASH = 0xFFF00000;
constexpr uint32_t SOME_RAM = 0x04000000;
constexpr uint32_t BANK_VALID = 0x1;
constexpr uint32_t BANK_OPTIONS = 0xFFF08160; // six wait states, and a mask bit too many
constexpr uint32_t PART_AND_MASK_NUMBER = 0x0050;

// The timer moves on by being read, not with the counted nanoseconds.
constexpr uint32_t READS_PER_TIMER_TICK = 2;

// Whether an aligned address lies in these bytes.
bool Within(uint32_t address, uint32_t first, uint32_t bytes)
{
    // The subtraction is unsigned, so an address below `first` wraps to a huge offset and fails
    // the same comparison.
    return address % reg::WORD_BYTES == 0 && address - first < bytes;
}

// The socket engine's and the sequencer's registers, without the gaps.
bool InWindow(uint32_t address)
{
    // `last` is the address of the last register, and adding 1 lets it in: from 0x80 to 0x98 the
    // length is 0x19, so offset 0x18 passes and the next aligned one, 0x1C, does not.
    const auto between = [address](uint32_t first, uint32_t last) {
        return Within(address, first, last - first + 1);
    };
    return between(reg::SCOPE, reg::COMPARE_MASK) ||
           between(reg::SEQ_CONTROL, reg::SWITCH_STROBE) ||
           between(reg::PIN_MUX, reg::SEQ_RAM_START);
}

} // namespace

// The RAM flag is worked out from m_config because the parameter has been moved from by then;
// m_config must therefore stay declared before m_has_ram.
Fpga::Fpga(FpgaConfig config) : m_config(std::move(config)), m_has_ram(m_config.HasSequencer())
{
    Held(reg::CONTROL) = ALL_CHIP_ENABLES_HIGH;
    // One bank register at most holds the window's base, for example 0xFA400001 in BR3 for
    // FpgaOnCs3. With an unknown board neither does.
    m_far_registers = {
        {reg::BR0, (m_config.board == Board::FpgaOnCs0 ? reg::WINDOW : BOOT_FLASH) | BANK_VALID},
        {reg::BR3, (m_config.board == Board::FpgaOnCs3 ? reg::WINDOW : SOME_RAM) | BANK_VALID},
        {reg::OR0, BANK_OPTIONS},
        {reg::OR3, BANK_OPTIONS},
        {reg::STREAM_RAM_ADDRESS, 0},
        {reg::STREAM_COUNT_A, 0},
        {reg::STREAM_COUNT_B, 0},
    };
}

// The four single accesses serve first, and without a call, what happens millions of times.

uint16_t Fpga::Read16(uint32_t address)
{
    Spend();
    // A gang read gives no data but a verdict: the burst's sockets if the word differs from the
    // compare register, otherwise 0.
    if (address == reg::GANG_DATA && m_sockets.CanBurstRead(SocketBus::GANG)) [[likely]]
        return Differs(m_sockets.BurstRead(), Held(reg::COMPARE)) ? m_sockets.BurstSockets() : 0;
    if (address == reg::SINGLE_DATA && m_sockets.CanBurstRead(SocketBus::WINDOW))
        return m_sockets.BurstRead();
    return static_cast<uint16_t>(ReadWithFaults(address));
}

void Fpga::Write16(uint32_t address, uint16_t value)
{
    Spend();
    if (address == reg::COMPARE) {
        Held(reg::COMPARE) = value;
        NoteCompareSet();
    } else if (address == reg::GANG_DATA && m_sockets.CanBurstWrite()) [[likely]]
        m_sockets.BurstWrite(static_cast<uint8_t>(value));
    else
        WriteRegister(address, value);
}

uint32_t Fpga::Read32(uint32_t address)
{
    Spend();
    // Time has been spent already, so an access that crosses the operation's end no longer counts
    // as surely busy and takes the full path, which ends the operation.
    if (address == reg::SEQ_CONTROL && m_sequencer.SurelyBusy() && m_config.stuck_bits.empty())
        return m_sequencer.BusyControl();
    if (IsRam(address) && m_config.stuck_bits.empty()) [[likely]]
        return m_ram.Word(address);
    return ReadWithFaults(address);
}

void Fpga::Write32(uint32_t address, uint32_t value)
{
    Spend();
    if (IsRam(address)) [[likely]]
        m_ram.SetWord(address, value);
    else
        WriteRegister(address, value);
}

void Fpga::WriteWords(uint32_t address, const uint8_t* bytes, size_t words)
{
    const size_t size = words * reg::WORD_BYTES;
    // A block that lies wholly in RAM is copied at once for the same time as single writes. The
    // copy agrees with the loop below only while the RAM keeps its bytes in the order that GetWord
    // reads. Any other block goes word by word, so that each address is decoded by itself.
    if (size != 0 && IsRam(address, size)) {
        Spend(words);
        std::memcpy(m_ram.At(address), bytes, size);
        return;
    }
    for (uint32_t at = 0; at < size; at += reg::WORD_BYTES)
        Write32(address + at, BlockRam::GetWord(bytes + at));
}

void Fpga::ReadWords(uint32_t address, uint8_t* bytes, size_t words)
{
    const size_t size = words * reg::WORD_BYTES;
    // Stuck bits are applied in Read32's slow path, so with any configured even a pure RAM block
    // is read word by word.
    if (size != 0 && IsRam(address, size) && m_config.stuck_bits.empty()) {
        Spend(words);
        std::memcpy(bytes, m_ram.At(address), size);
        return;
    }
    for (uint32_t at = 0; at < size; at += reg::WORD_BYTES)
        BlockRam::PutWord(bytes + at, Read32(address + at));
}

uint32_t Fpga::ReadImmr()
{
    return reg::PROCESSOR | PART_AND_MASK_NUMBER;
}

// Where a register that only holds its value keeps it. Null, and a record, if there is none.
uint32_t* Fpga::Storage(uint32_t address)
{
    if (InWindow(address))
        return &Held(address);
    // The pointer leads into the register's own entry, so callers read or write through it
    // directly.
    if (const auto far = m_far_registers.find(address); far != m_far_registers.end())
        return &far->second;
    m_stray_accesses.push_back(address);
    return nullptr;
}

[[gnu::noinline]] uint32_t Fpga::ReadWithFaults(uint32_t address)
{
    uint32_t value = ReadRegister(address);
    // Entries for the same address add up in order, and within one entry low wins over high: 0x5
    // with high 0x2 and low 0x1 reads 0x6.
    for (const StuckBits& stuck : m_config.stuck_bits) {
        if (stuck.address == address)
            value = (value | stuck.high) & ~stuck.low;
    }
    return value;
}

// Some reads change state: the compare queue is emptied, the timer counts, and a look at the
// sequencer's control register can end its operation.
uint32_t Fpga::ReadRegister(uint32_t address)
{
    switch (address) {
    case reg::GANG_DATA:
        return ReadGang();
    case reg::SINGLE_DATA:
        return ReadSingle();
    case reg::VERSION:
        // Revision 6 of version 0xF117 reads 0x0600F117.
        return uint32_t{m_config.revision} << REVISION_SHIFT | m_config.version;
    case reg::SEQ_CONTROL:
        return m_sequencer.ReadControl();
    case reg::SEQ_COMPARE_QUEUE:
        return m_sequencer.TakeCompareResult();
    case reg::SEQ_BIT_ERRORS:
        return m_sequencer.BitErrors();
    case reg::STREAM_CONTROL:
        return m_stream.ReadControl();
    case reg::TIMER:
        return ReadTimer();
    }
    if (Within(address, reg::SOCKET_READ, SOCKETS * reg::WORD_BYTES))
        return m_sockets.LastRead((address - reg::SOCKET_READ) / reg::WORD_BYTES);
    if (IsRam(address))
        return m_ram.Word(address);
    if (Within(address, reg::STREAM_PAGE_RAM, reg::PAGE_RAM_BYTES) && m_config.HasStream()) {
        // The stream has to be finished first, or the words it has yet to deliver would be missing
        // from the page RAM. The address is then moved to the RAM's ordinary place: 0xFA824010
        // reads 0xFA418010.
        m_stream.Finish();
        return m_ram.Word(address - reg::STREAM_PAGE_RAM + reg::PAGE_RAM);
    }
    const uint32_t* storage = Storage(address);
    return storage != nullptr ? *storage : 0;
}

[[gnu::noinline]] void Fpga::WriteRegister(uint32_t address, uint32_t value)
{
    // No other register makes a bus cycle of the processor's; a sequencer that starts with the
    // lines makes its own, which ends a poll.
    if (address == reg::GANG_DATA)
        return WriteGang(static_cast<uint16_t>(value));
    // Cases that break also have their value stored at the end; those that return leave that to
    // the function they call.
    switch (address) {
    case reg::COMPARE:
    case reg::COMPARE_MASK:
        NoteCompareSet();
        break;
    case reg::SEQ_CONTROL:
        return WriteSequencerControl(value);
    case reg::STREAM_CONTROL:
        return m_stream.WriteControl(value);
    case reg::STREAM_RAM_ADDRESS:
        m_stream.WriteRamAddress(value);
        break;
    case reg::CONTROL:
    case reg::MODE:
    case reg::DATA_ENABLE:
    case reg::SOCKET_CONTROL:
    case reg::SOCKET_SELECT:
    case reg::SWITCH_DATA:
    case reg::SWITCH_ADDRESS:
    case reg::SWITCH_STROBE:
        return WriteLineRegister(address, value);
    }
    if (uint32_t* storage = Storage(address))
        *storage = value;
}

uint16_t Fpga::ReadTimer()
{
    // Every second read ticks. From an even read count and a timer of 0, four reads give 0, 1, 1,
    // 2; after 0xFFFF comes 0. The sequencer hears of each tick because a reset held across one
    // clears its bit errors.
    if (++m_timer_reads % READS_PER_TIMER_TICK != 0)
        return m_config.timer;
    m_sequencer.TimerTick();
    return ++m_config.timer;
}

} // namespace site
