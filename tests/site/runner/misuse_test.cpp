// The lines in which a job tells what its parts and its FPGA hold against the module.
#include "platform/host/Processor.h"
#include "site/runner/Misuse.h"

#include <gmock/gmock.h>

namespace site {
namespace {

using testing::ElementsAre;

// Block 7 page 2 of 64 is row 0x1C2.
void Program(NandDie& die, uint32_t row, int byte, bool until_done = true)
{
    die.Command(0x80);
    for (const uint32_t cycle : {0u, 0u, row & 0xFF, row >> 8 & 0xFF, row >> 16})
        die.Address(static_cast<uint8_t>(cycle));
    die.Write(static_cast<uint16_t>(byte));
    die.Command(0x10);
    if (until_done)
        platform::host::processor.nanoseconds += 10'000'000; // longer than any operation takes
}

TEST(Misuse, EachRecordIsALineAndLongRunsOfOneKindAreCounted)
{
    Site site;
    NandPart& part = site.Insert(2, {.faults = {.bad_blocks = {9}}});
    part.SetPower(true);
    part.SetWriteProtect(false);
    NandDie& die = part.Die(0);
    for (const auto [page_2, page_3, page_4] : {std::array{0xFF, 0x12, 0x56}, {0x34, 0x34, 0x56}}) {
        Program(die, 0x1C2, page_2);
        Program(die, 0x1C3, page_3);
        Program(die, 0x1C4, page_4);
    }
    for (uint32_t page = 0; page < 7; ++page)
        Program(die, 9 * 64 + page, 0x12);
    Program(die, 9 * 64 + 7, 0x00);
    Program(die, 4096 * 64 + 1, 0x12);
    // A program and an erase that a reset and a power-off reach while they run.
    Program(die, 0x1C5, 0x12, false);
    die.Command(0xFF);
    platform::host::processor.nanoseconds += 10'000'000;
    die.Command(0x60);
    for (const uint8_t cycle : {0xC0, 0x01, 0x00})
        die.Address(cycle);
    die.Command(0xD0);
    part.SetPower(false);
    site.fpga.Read32(reg::WINDOW + 0x9C);
    site.Insert(1);

    const std::vector<Misuse> misuses = MisusesOf(site, 0b110);
    EXPECT_THAT(
        MisuseLines(misuses),
        ElementsAre(
            "record: socket 2 block 7 page 2: page programmed again without an erase, after "
            "programs of 0xFF only: allowed",
            "record: socket 2 block 7 page 3: page programmed twice without an erase",
            "record: socket 2 block 7 page 4: page programmed again without an erase, with the "
            "bytes that it holds: allowed",
            "record: socket 2 block 9 page 0: program of a block with a factory mark",
            "record: socket 2 block 9 page 1: program of a block with a factory mark",
            "record: socket 2 block 9 page 2: program of a block with a factory mark",
            "record: socket 2 block 9 page 3: program of a block with a factory mark",
            "record: socket 2 block 9 page 4: program of a block with a factory mark",
            "record: socket 2: program of a block with a factory mark (2 more)",
            "record: socket 2 block 9 page 7: program of a block with a factory mark, with a mark "
            "or zeros only: allowed",
            "record: socket 2 block 4096 page 1 (row 0x40001): row beyond the part",
            "record: socket 2 block 7 page 5: program cut off by a reset",
            "record: socket 2 block 7: erase cut off by a power-off",
            "record: FPGA 0xFA40009C: access to no register"));
    EXPECT_TRUE(AnyForbidden(misuses));

    part.ClearRecords();
    EXPECT_THAT(MisuseLines(MisusesOf(site, 0b110)),
                ElementsAre("record: FPGA 0xFA40009C: access to no register"));
}

// The FPGA's records: a part with no die selected did not drive the bus, so the wait saw it busy
// to its limit; one with two selected had them drive it against each other.
TEST(Misuse, AStatusReadThatNoSingleDieAnswersIsHeldAgainstTheModule)
{
    const std::vector<Misuse> misuses = {{Misuse::DeselectedStatusRead, 2, {}},
                                         {Misuse::ContendedStatusRead, 0, {}}};
    EXPECT_THAT(MisuseLines(misuses),
                ElementsAre("record: socket 2: status read while its chip is deselected",
                            "record: socket 4: status read while more than one of its dies is "
                            "selected"));
    for (const Misuse& misuse : misuses)
        EXPECT_TRUE(AnyForbidden({misuse})) << misuse.kind;
}

} // namespace
} // namespace site
