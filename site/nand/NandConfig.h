// What a simulated NAND part is like and what is wrong with it, as plain values.
//
// Blocks are numbered through all dies. A page is its main bytes and then its spare bytes; a
// 16-bit bus word is two of them, bits 15-8 first.
#pragma once

#include <cstdint>
#include <vector>

namespace site {

struct NandGeometry {
    uint32_t blocks = 4096; // shared equally by the dies
    uint32_t pages_per_block = 64;
    uint32_t main_bytes = 2048;
    uint32_t spare_bytes = 64;
    uint32_t bus_width = 8; // or 16
    uint32_t dies = 1;

    constexpr uint32_t PageBytes() const { return main_bytes + spare_bytes; }
    constexpr uint32_t BlockBytes() const { return pages_per_block * PageBytes(); }
    uint32_t UnitBytes() const { return bus_width / 8; }

    // A large page has two column cycles and is read by 00h-30h, a small one has one column cycle
    // and is read by 00h or 50h.
    bool LargePage() const { return main_bytes > 512; }
};

struct PageAddress {
    uint32_t block = 0;
    uint32_t page = 0;

    bool operator==(const PageAddress&) const = default;
};

struct BitAddress {
    uint32_t block = 0;
    uint32_t page = 0;
    uint32_t byte = 0;
    uint32_t bit = 0;
};

// How long a die is busy, in nanoseconds of the processor's counted time. These are the data
// sheet's values for this part: the typical page read, a program between its typical 200 and its
// longest 700 microseconds, and a block erase between its typical 2 and its longest 3 milliseconds.
// With them the driver's poll limits and the pauses between its polls decide: a read is awaited
// for 30 polls, a program for 750 and an erase for 30000, each poll a register read of a quarter
// of a microsecond, and a pause of 1 microsecond (10 microseconds in an erase) after each. Polls
// without the pauses run out before the part is ready.
struct NandTimes {
    uint64_t read = 25'000;
    uint64_t program = 300'000;
    uint64_t erase = 2'500'000;
    uint64_t reset = 5'000;  // when idle or reading
    uint64_t abort = 10'000; // a reset that stops a program or an erase
};

struct NandFaults {
    std::vector<uint32_t> bad_blocks; // factory marks: pages 0 and 1 hold 0x00 throughout

    // The contents stay as they were, and the status byte says so.
    std::vector<uint32_t> failing_erase;
    std::vector<PageAddress> failing_program;

    std::vector<BitAddress> flipped_bits; // inverted on every read over the bus

    // From this operation on the die stays busy, until it loses power.
    std::vector<uint32_t> hanging_erase;
    std::vector<PageAddress> hanging_program;
    std::vector<PageAddress> hanging_read;

    bool stuck_busy = false;      // never ready at all
    bool write_protected = false; // whatever the WP pin says
};

struct NandConfig {
    NandGeometry geometry;

    std::vector<uint8_t> id = {0x01, 0xDC}; // the answer to 90h; 0x00 follows
    std::vector<uint8_t> die_device_ids;    // by die, where a die has a second ID byte of its own

    // These commands in a row turn a die to its one-time-programmable area, until it is reset. The
    // area is addressed like the array, and cannot be erased. Empty: the part has none.
    std::vector<uint8_t> otp_enter_commands;

    NandTimes times;
    NandFaults faults;
};

} // namespace site
