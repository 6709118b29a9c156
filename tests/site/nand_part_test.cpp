// A simulated part, driven cycle by cycle as a data sheet would have it.
#include "platform/host/Processor.h"
#include "platform/kernel.h"
#include "platform/timing.h"
#include "site/nand/NandPart.h"

#include <gmock/gmock.h>

#include <numeric>

namespace site {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using Units = std::vector<uint16_t>;

// Bit 0x40 tells that the die is ready, bit 0x01 that an operation failed, and bit 0x80 is clear
// under write protection: FAILED is 0xE0 | 0x01, PROTECTED is 0xE0 without 0x80.
constexpr uint16_t PASSED = 0xE0;
constexpr uint16_t FAILED = 0xE1;
constexpr uint16_t BUSY = 0x80;
constexpr uint16_t PROTECTED = 0x60;

// A powered part, with the pins of one die in hand.
class Chip {
public:
    explicit Chip(NandConfig config = {}) : part(std::move(config))
    {
        part.SetPower(true);
        part.SetWriteProtect(false);
    }

    void Send(uint8_t command, const std::vector<uint8_t>& address = {})
    {
        die->Command(command);
        for (uint8_t byte : address)
            die->Address(byte);
    }

    // Polls as the algorithm does, with a pause of a microsecond, for up to an erase's time.
    uint16_t Await()
    {
        // From here on the die gives its status in place of data, so whoever wants data next must
        // send 0x00 first.
        Send(0x70);
        uint16_t status = die->Read();
        // 3000 pauses make 3 ms, more than an erase's 2.5 ms. A die that never gets ready ends the
        // loop too, and its last status is answered, which the tests of hung and stuck dies
        // expect.
        for (int poll = 0; poll < 3000 && (status & 0x40) == 0; ++poll) {
            platform::Spin(10);
            status = die->Read();
        }
        return status;
    }

    Units Take(size_t count)
    {
        Units units(count);
        std::ranges::generate(units, [this] { return die->Read(); });
        return units;
    }

    // Returns while the die is still busy, for tests that interrupt the program.
    void StartProgram(const std::vector<uint8_t>& address, const Units& units)
    {
        Send(0x80, address);
        for (uint16_t unit : units)
            die->Write(unit);
        Send(0x10);
    }

    uint16_t Program(const std::vector<uint8_t>& address, const Units& units)
    {
        StartProgram(address, units);
        return Await();
    }

    uint16_t Erase(const std::vector<uint8_t>& row)
    {
        Send(0x60, row);
        Send(0xD0);
        return Await();
    }

    Units Read(const std::vector<uint8_t>& address, size_t count)
    {
        Send(0x00, address);
        Send(0x30);
        Await();
        // Await left the die giving its status; 0x00 without an address turns it back to the
        // page's data.
        Send(0x00);
        return Take(count);
    }

    NandPart part;
    NandDie* die = &part.Die(0);
};

// Block 7 page 2 of 64 is row 0x1C2.
const std::vector<uint8_t> PAGE_7_2 = {0, 0, 0xC2, 0x01, 0};
// 7 * 64 = 448 = 0x1C0, low byte first, without the two column bytes of a page's address.
const std::vector<uint8_t> BLOCK_7 = {0xC0, 0x01, 0};

TEST(NandPart, ProgrammingOnlyClearsBitsUntilTheBlockIsErased)
{
    Chip chip;
    EXPECT_EQ(chip.Program(PAGE_7_2, {0x0F, 0x33}), PASSED);
    EXPECT_THAT(chip.part.Records().double_programs, IsEmpty());
    // Bits are only cleared: 0x0F & 0x55 = 0x05, 0x33 & 0xFF = 0x33, and the third byte was never
    // written.
    EXPECT_EQ(chip.Program(PAGE_7_2, {0x55, 0xFF}), PASSED);
    EXPECT_THAT(chip.Read(PAGE_7_2, 3), ElementsAre(0x05, 0x33, 0xFF));
    EXPECT_THAT(chip.part.Page(7, 2).first(3), ElementsAre(0x05, 0x33, 0xFF));
    // Block 7 alone holds data; the count runs from block 0 up to the last block in use.
    EXPECT_EQ(chip.part.UsedBlocks(), 8u);

    EXPECT_EQ(chip.Erase(BLOCK_7), PASSED);
    EXPECT_THAT(chip.Read(PAGE_7_2, 2112), Each(0xFF));
    // 0xFF changes no byte, so the block stays unused, yet the page counts as programmed. After
    // the erase this is a first program and adds no record.
    chip.Program(PAGE_7_2, {0xFF});
    EXPECT_TRUE(chip.part.Programmed(7, 2));
    EXPECT_EQ(chip.part.UsedBlocks(), 0u);
    EXPECT_THAT(chip.part.Records().double_programs, ElementsAre(ProgramRecord{{7, 2}}));
}

// A second program harms nothing only on a page that no program has changed since its erase, or
// with the bytes that the page holds.
TEST(NandPart, TellsAHarmlessSecondProgramFromOneOverData)
{
    using enum ProgramRecord::Harm;
    // In the fifth case the second program touches a blank byte, but the 0xFE beside it makes the
    // page not blank. In the last, 0xFF clears no bit, yet it differs from the 0x12 held.
    const struct {
        Units first;
        Units second;
        ProgramRecord::Harm harm;
    } CASES[] = {
        {{0xFF}, {0x12}, ONTO_BLANK},
        {{0xFF}, {0xFF}, ONTO_BLANK},
        {{0x12, 0x34}, {0x12, 0x34}, SAME_BYTES},
        {{0x12, 0x34}, {0x12, 0x30}, HARMFUL},
        {{0xFF, 0xFE}, {0x12}, HARMFUL},
        {{0x12}, {0xFF}, HARMFUL},
    };
    for (const auto& [first, second, harm] : CASES) {
        Chip chip;
        chip.Program(PAGE_7_2, first);
        chip.Program({0, 0, 0xC3, 0x01, 0}, {0x34}); // another page in between
        chip.Program(PAGE_7_2, second);
        EXPECT_THAT(chip.part.Records().double_programs, ElementsAre(ProgramRecord{{7, 2}, harm}))
            << testing::PrintToString(first) << " then " << testing::PrintToString(second);
    }
}

TEST(NandPart, AStatusPollInterruptsTheDataAndAReadCommandResumesIt)
{
    Chip chip;
    // Column 0x07FF is 2047, so the four bytes cross into column 2048, where the read below finds
    // the 2.
    chip.Program({0xFF, 0x07, 0xC2, 0x01, 0}, {1, 2, 3, 4});
    EXPECT_THAT(chip.Read({0x00, 0x08, 0xC2, 0x01, 0}, 1), ElementsAre(2));
    EXPECT_EQ(chip.Await(), PASSED);
    // With no address sent the column is not set back: the output goes on at 2049 with 3 and 4.
    chip.Send(0x00);
    chip.Send(0x30);
    EXPECT_THAT(chip.Take(3), ElementsAre(3, 4, 0xFF));
}

TEST(NandPart, ABusyDieGivesNoDataAndHearsNoCommand)
{
    Chip chip;
    chip.StartProgram(PAGE_7_2, {0x12});
    // Had the busy die heard this erase or kept it for later, the read below would give 0xFF and
    // not 0x12.
    chip.Send(0x60, BLOCK_7);
    chip.Send(0xD0);
    chip.Send(0x70);
    EXPECT_EQ(chip.die->Read(), BUSY);
    chip.Await();

    chip.Send(0x00, PAGE_7_2);
    chip.Send(0x30);
    // No 0x70 was sent since the read began, so this asks for data, which is 0 during the fetch.
    // For the same reason the data then comes without another 0x00.
    EXPECT_EQ(chip.die->Read(), 0);
    platform::delay(1);
    EXPECT_EQ(chip.die->Read(), 0x12);
}

TEST(NandPart, AFailureShowsInTheStatusThroughReadsUntilAReset)
{
    Chip chip({.faults = {.failing_erase = {7}, .failing_program = {{7, 2}}}});
    chip.part.LoadPage(7, 0, std::vector<uint8_t>{0x12});
    EXPECT_EQ(chip.Program(PAGE_7_2, {0}), FAILED);
    EXPECT_THAT(chip.Read(PAGE_7_2, 1), ElementsAre(0xFF));
    EXPECT_EQ(chip.Await(), FAILED);
    chip.Send(0xFF);
    EXPECT_EQ(chip.Await(), PASSED);

    EXPECT_EQ(chip.Erase(BLOCK_7), FAILED);
    EXPECT_EQ(chip.part.Page(7, 0)[0], 0x12);
    // The failed erase does not carry over: the next program reports its own result, without a
    // reset between.
    EXPECT_EQ(chip.Program({0, 0, 0xC3, 0x01, 0}, {0}), PASSED);
}

TEST(NandPart, NothingChangesWithoutPowerOrUnderWriteProtection)
{
    // A part without power reads as 0. There and in the stuck case the ready bit never comes, and
    // Await uses up its polls.
    const struct {
        void (*hinder)(NandPart&);
        uint16_t status;
    } cases[] = {
        {[](NandPart& part) { part.SetPower(false); }, 0},
        {[](NandPart& part) { part.SetWriteProtect(true); }, PROTECTED},
        {[](NandPart& part) { part.Faults().write_protected = true; }, PROTECTED},
        {[](NandPart& part) { part.Faults().stuck_busy = true; }, BUSY},
    };
    for (const auto& [hinder, status] : cases) {
        Chip chip;
        // 0x12 would show either operation getting through: the program would make it 0x00, the
        // erase 0xFF.
        chip.part.LoadPage(7, 2, std::vector<uint8_t>{0x12});
        hinder(chip.part);
        EXPECT_EQ(chip.Program(PAGE_7_2, {0}), status);
        EXPECT_EQ(chip.Erase(BLOCK_7), status);
        EXPECT_EQ(chip.part.Page(7, 2)[0], 0x12);
    }
}

TEST(NandPart, AHungDieOutlastsAResetButNotAPowerCycle)
{
    Chip chip({.faults = {.hanging_program = {{7, 2}}}});
    EXPECT_EQ(chip.Program(PAGE_7_2, {0}), BUSY);
    chip.Send(0xFF);
    platform::delay(10);
    // Await alone lasts 3 ms, far beyond the 10 µs that a reset of a busy die takes, so BUSY means
    // that the reset did not help.
    EXPECT_EQ(chip.Await(), BUSY);
    chip.part.SetPower(false);
    chip.part.SetPower(true);
    EXPECT_EQ(chip.Await(), PASSED);
}

// The data sheet's times, in counted nanoseconds from the command that starts the operation.
TEST(NandPart, IsBusyForTheDataSheetsTimeOfEachOperation)
{
    const struct {
        const char* what;
        void (*start)(Chip&);
        uint64_t nanoseconds;
    } cases[] = {
        {"page read",
         [](Chip& chip) {
             chip.Send(0x00, PAGE_7_2);
             chip.Send(0x30);
         },
         25'000},
        {"program", [](Chip& chip) { chip.StartProgram(PAGE_7_2, {0x12}); }, 300'000},
        {"erase",
         [](Chip& chip) {
             chip.Send(0x60, BLOCK_7);
             chip.Send(0xD0);
         },
         2'500'000},
        {"reset", [](Chip& chip) { chip.Send(0xFF); }, 5'000},
    };
    uint64_t& now = platform::host::processor.nanoseconds;
    for (const auto& [what, start, nanoseconds] : cases) {
        Chip chip;
        start(chip);
        // Taken right after the starting command. The clock is then set outright before each poll,
        // so the time of the 0x70 cycle does not matter: a page read is busy at 24'999 and ready
        // at 25'000.
        const uint64_t started = now;
        chip.Send(0x70);
        now = started + nanoseconds - 1;
        EXPECT_EQ(chip.die->Read(), BUSY) << what;
        now = started + nanoseconds;
        EXPECT_EQ(chip.die->Read(), PASSED) << what;
    }
}

TEST(NandPart, AResetStopsAProgramOrAnEraseHalfDoneAndTakesLongerThen)
{
    const std::vector<uint8_t> zeros(2112, 0);
    uint64_t& now = platform::host::processor.nanoseconds;
    Chip chip;
    chip.StartProgram(PAGE_7_2, Units(2112, 0));
    // The program is still running, so the reset takes 10 µs and not an idle die's 5, and the
    // first 1056 of the 2112 bytes are programmed.
    chip.Send(0xFF);
    const uint64_t reset = now;
    chip.Send(0x70);
    now = reset + 9'999;
    EXPECT_EQ(chip.die->Read(), BUSY);
    now = reset + 10'000;
    EXPECT_EQ(chip.die->Read(), PASSED);
    EXPECT_THAT(chip.part.Page(7, 2).first(1056), Each(0x00));
    EXPECT_THAT(chip.part.Page(7, 2).subspan(1056), Each(0xFF));

    for (uint32_t page = 0; page < 64; ++page)
        chip.part.LoadPage(7, page, zeros);
    chip.Send(0x60, BLOCK_7);
    chip.Send(0xD0);
    chip.Send(0xFF);
    EXPECT_EQ(chip.Await(), PASSED);
    for (uint32_t page = 0; page < 64; ++page)
        EXPECT_THAT(chip.part.Page(7, page), Each(page < 32 ? 0xFF : 0x00)) << page;

    // Program waits for the end, so the reset after it finds an idle die and adds no third record.
    chip.Program({0, 0, 0xC3, 0x01, 0}, Units(2112, 0));
    chip.Send(0xFF);
    EXPECT_EQ(chip.Await(), PASSED);
    EXPECT_THAT(chip.part.Page(7, 3), Each(0x00)) << "a reset after the program";
    EXPECT_THAT(chip.part.Records().cut_operations,
                ElementsAre(CutRecord{{7, 2}, false, CutRecord::RESET},
                            CutRecord{{7, 0}, true, CutRecord::RESET}));
}

// Power that goes while the die is busy stops the operation as a reset does; power that goes after
// it, or from a die that only reads, harms nothing.
TEST(NandPart, APowerOffStopsAProgramOrAnEraseHalfDoneAndIsRecorded)
{
    const std::vector<uint8_t> zeros(2112, 0);
    Chip chip;
    chip.StartProgram(PAGE_7_2, Units(2112, 0));
    chip.part.SetPower(false);
    EXPECT_THAT(chip.part.Page(7, 2).first(1056), Each(0x00));
    EXPECT_THAT(chip.part.Page(7, 2).subspan(1056), Each(0xFF));

    chip.part.SetPower(true);
    for (uint32_t page = 0; page < 64; ++page)
        chip.part.LoadPage(8, page, zeros);
    chip.Send(0x60, {0x00, 0x02, 0}); // block 8
    chip.Send(0xD0);
    chip.part.SetPower(false);
    for (uint32_t page = 0; page < 64; ++page)
        EXPECT_THAT(chip.part.Page(8, page), Each(page < 32 ? 0xFF : 0x00)) << page;

    chip.part.SetPower(true);
    chip.Program({0, 0, 0xC3, 0x01, 0}, Units(2112, 0));
    // Neither the power-off during this read nor the second one, with the part already off, may
    // add a record.
    chip.Send(0x00, PAGE_7_2);
    chip.Send(0x30);
    chip.part.SetPower(false);
    chip.part.SetPower(false);
    EXPECT_THAT(chip.part.Page(7, 3), Each(0x00));
    EXPECT_THAT(chip.part.Records().cut_operations,
                ElementsAre(CutRecord{{7, 2}, false, CutRecord::POWER_OFF},
                            CutRecord{{8, 0}, true, CutRecord::POWER_OFF}));
}

TEST(NandPart, FlippedBitsShowOnTheBusOnly)
{
    // Each entry is block, page, byte and bit: 0xFF without bits 0 and 7 is 0x7E. The entry for
    // page 3 must not show on page 2.
    Chip chip({.faults = {.flipped_bits = {{7, 2, 1, 0}, {7, 2, 1, 7}, {7, 3, 0, 0}}}});
    EXPECT_THAT(chip.Read(PAGE_7_2, 3), ElementsAre(0xFF, 0x7E, 0xFF));
    EXPECT_THAT(chip.part.Page(7, 2), Each(0xFF));
}

TEST(NandPart, RecordsWhatIsDoneToAMarkedBlockAndRowsThatItDoesNotHave)
{
    Chip chip({.geometry = {.blocks = 8}, .faults = {.bad_blocks = {7}}});
    EXPECT_THAT(chip.part.Page(7, 0), Each(0x00));
    EXPECT_THAT(chip.part.Page(7, 1), Each(0x00));
    EXPECT_THAT(chip.part.Page(7, 2), Each(0xFF));

    chip.Program(PAGE_7_2, {0});
    chip.Program({0, 0, 0xC0, 0x01, 0}, {0xFF, 0x00, 0xFF});
    chip.Program({0, 0, 0xC3, 0x01, 0}, {0x00, 0x5A});
    // Row 15 * 64 = 0x3C0 is past the 8 blocks. It is recorded and wraps to 15 mod 8 = 7, so the
    // erase wipes the bad block's mark, as the last expectations show.
    chip.Erase({0xC0, 0x03, 0}); // block 15
    // A mark or zeros are what marking and filling bad blocks write; data is a misuse.
    EXPECT_THAT(chip.part.Records().bad_block_programs,
                ElementsAre(ProgramRecord{{7, 2}, ProgramRecord::MARK_OR_ZEROS},
                            ProgramRecord{{7, 0}, ProgramRecord::MARK_OR_ZEROS},
                            ProgramRecord{{7, 3}, ProgramRecord::HARMFUL}));
    EXPECT_THAT(chip.part.Records().double_programs, IsEmpty());
    EXPECT_THAT(chip.part.Records().bad_block_erases, ElementsAre(7));
    EXPECT_THAT(chip.part.Records().rows_out_of_range, ElementsAre(0x3C0));
    EXPECT_THAT(chip.part.Page(7, 0), Each(0xFF));
}

TEST(NandPart, ASmallWidePageIsReadWithoutConfirmationFromEitherArea)
{
    Chip chip({.geometry = {
                   .pages_per_block = 32, .main_bytes = 512, .spare_bytes = 16, .bus_width = 16}});
    Units words(264);
    std::iota(words.begin(), words.end(), 0x1200);
    chip.Program({0, 0x41, 0}, words);
    EXPECT_THAT(chip.part.Page(2, 1).first(4), ElementsAre(0x12, 0x00, 0x12, 0x01));

    // Columns count words here. 0x50 starts in the spare area, at word 256: 0x1200 + 256 + 3 =
    // 0x1303.
    for (const auto& [command, first] : {std::pair{0x00, 0x1203}, {0x50, 0x1303}}) {
        // The address alone starts the read, with no 0x30, so Chip::Read does not fit. After the
        // status poll the same command brings the data back.
        chip.Send(command, {3, 0x41, 0});
        chip.Await();
        chip.Send(command);
        EXPECT_THAT(chip.Take(2), ElementsAre(first, first + 1));
    }
}

TEST(NandPart, EachDieHasItsOwnIdAndItsShareOfTheBlocks)
{
    Chip chip({.geometry = {.blocks = 8, .dies = 2},
               .id = {0x01, 0xDC, 0x90},
               .die_device_ids = {0xDC, 0xD3}});
    chip.die = &chip.part.Die(1);
    chip.Send(0x90, {0});
    EXPECT_THAT(chip.Take(4), ElementsAre(0x01, 0xD3, 0x90, 0));

    chip.Program({0, 0, 0x40, 0, 0}, {0x11}); // its block 1
    // Each die has four of the eight blocks, so the block above is the part's 4 + 1 = 5. Block 7
    // wraps to 7 mod 4 = 3 within the die, the part's 4 + 3 = 7.
    chip.Program(PAGE_7_2, {0x22});
    EXPECT_EQ(chip.part.Page(5, 0)[0], 0x11);
    EXPECT_EQ(chip.part.Page(7, 2)[0], 0x22);
    EXPECT_THAT(chip.part.Page(1, 0), Each(0xFF));
}

TEST(NandPart, TheOtpAreaLiesBetweenItsCommandsAndAResetAndCannotBeErased)
{
    Chip chip({.otp_enter_commands = {0x29, 0x17}});
    chip.Send(0x29);
    chip.Send(0x17);
    EXPECT_EQ(chip.Program(PAGE_7_2, {0x12}), PASSED);
    EXPECT_EQ(chip.Erase(BLOCK_7), FAILED);
    EXPECT_THAT(chip.Read(PAGE_7_2, 1), ElementsAre(0x12));
    EXPECT_EQ(chip.part.OtpPage(7, 2)[0], 0x12);

    chip.Send(0xFF);
    // A die still busy with the reset would not hear 0x17, and the check would prove nothing.
    // Heard, the second command alone must not enter the area.
    chip.Await();
    chip.Send(0x17);
    EXPECT_THAT(chip.Read(PAGE_7_2, 1), ElementsAre(0xFF));
}

TEST(PageStore, LikePagesAreKeptOnceAndFreedOnesAreUsedAgain)
{
    const auto store = std::make_shared<PageStore>();
    NandPart first({}, store);
    NandPart second({}, store);
    const size_t empty = store->SlabBytes();

    std::vector<uint8_t> page(2112);
    for (uint32_t round = 0; round < 200; ++round) {
        // 200 rounds stay below 256, so each page's contents are new. Keeping them all would take
        // 200 * 2112 = 422'400 bytes; reusing freed pages takes no more slabs.
        page[0] = static_cast<uint8_t>(round);
        first.LoadPage(1, 0, page);
        second.LoadPage(2, 0, page);
        first.LoadPage(round + 3, 0, {});
    }
    EXPECT_EQ(store->SlabBytes(), empty);
    EXPECT_EQ(first.Page(1, 0).data(), second.Page(2, 0).data());

    // The shared page must stay for as long as one part holds it.
    first.LoadPage(1, 0, {});
    EXPECT_EQ(second.Page(2, 0)[0], 199);
}

} // namespace
} // namespace site
