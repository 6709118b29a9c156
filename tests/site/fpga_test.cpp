// The simulated FPGA, driven by its registers alone. The driver's tests show that a page gets
// through; these show that the model does not let a careless driver get away with it.
#include "platform/kernel.h"
#include "site/fpga/Fpga.h"

#include <gmock/gmock.h>

namespace site {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

constexpr uint32_t PAGE_BYTES = 2112;
constexpr uint32_t CLE = 0x10;
constexpr uint32_t ALE = 0x20;
constexpr uint32_t START_PROGRAM = 0x100;
constexpr uint32_t START_COMPARE = 0x200;
constexpr uint32_t RESET = 0x10000;
constexpr uint32_t FROM_PROCESSOR = 0x20000;
constexpr uint32_t PAGE_RAM_TO_SEQUENCER = 0x80000000;

uint8_t Pattern(uint64_t position)
{
    return static_cast<uint8_t>(position % 251);
}

bool PatternStream(uint64_t position, std::span<uint8_t> bytes)
{
    for (uint8_t& byte : bytes)
        byte = Pattern(position++);
    return true;
}

std::vector<uint8_t> PatternAt(uint64_t position, size_t size = PAGE_BYTES)
{
    std::vector<uint8_t> bytes(size);
    PatternStream(position, bytes);
    return bytes;
}

// Four powered parts in the legacy pin mode, with die 0 selected.
class Rig {
public:
    explicit Rig(FpgaConfig config = {}) : fpga(std::move(config))
    {
        for (uint32_t socket = 0; socket < SOCKETS; ++socket)
            fpga.Insert(socket, &parts[socket]);
        fpga.SetPower(true);
        fpga.SetWriteProtect(false);
        fpga.SetEnabledSockets(0xF);
        fpga.Write16(reg::MODE, 0x110);
        fpga.Write32(reg::CONTROL, 0);
        fpga.Write32(reg::SEQ_CONFIG, 0x315);
        fpga.Write16(reg::COMPARE_MASK, 0xFF00);
    }

    void Cycle(uint32_t latch, uint16_t value)
    {
        const uint32_t control = fpga.Read32(reg::CONTROL);
        fpga.Write32(reg::CONTROL, control | latch);
        fpga.Write16(reg::GANG_DATA, value);
        fpga.Write32(reg::CONTROL, control);
    }

    void Open(uint8_t command, uint8_t page)
    {
        Cycle(CLE, command);
        for (int byte : {0, 0, int{page}, 0, 0})
            Cycle(ALE, byte);
    }

    // Long enough for an erase.
    void Confirm(uint8_t command)
    {
        Cycle(CLE, command);
        Cycle(CLE, 0x70);
        platform::delay(3);
        fpga.Read16(reg::GANG_DATA);
    }

    void ReadPage(uint8_t page)
    {
        Open(0x00, page);
        Confirm(0x30);
        Cycle(CLE, 0x00);
    }

    uint16_t Compare(uint16_t expected)
    {
        fpga.Write16(reg::COMPARE, expected);
        return fpga.Read16(reg::GANG_DATA);
    }

    void HandLinesToSequencer()
    {
        fpga.Write32(reg::SWITCH_DATA, 0xFF);
        fpga.Write32(reg::SWITCH_ADDRESS, 0xF0);
        fpga.Write32(reg::STREAM_CONTROL, fpga.Read32(reg::STREAM_CONTROL) | PAGE_RAM_TO_SEQUENCER);
    }

    void Fill(uint32_t address, const std::vector<uint8_t>& page)
    {
        fpga.WriteWords(address, page.data(), page.size() / 4);
    }

    // On a page of block 0, from the first slot.
    void Start(uint32_t start, uint8_t page)
    {
        fpga.Write32(reg::ADDRESS_WORDS + 8, page * 0x01010101u);
        fpga.Write32(reg::SEQ_START, PAGE_BYTES);
        fpga.Write32(reg::SEQ_CONTROL, start | input);
    }

    // As long as the driver would. The low byte: busy and failures.
    uint32_t Await(uint32_t address = reg::SEQ_CONTROL, uint32_t busy = 1)
    {
        uint32_t control = busy;
        for (int poll = 0; poll < 1'000'000 && (control & busy) != 0; ++poll)
            control = fpga.Read32(address);
        return control & 0xFF;
    }

    NandPart NewPart() const { return NandPart({.geometry = {.dies = 2}}, store); }

    uint32_t input = FROM_PROCESSOR; // of the sequencer's data
    std::shared_ptr<PageStore> store = std::make_shared<PageStore>();
    PerSocket<NandPart> parts = {NewPart(), NewPart(), NewPart(), NewPart()};
    Fpga fpga;
};

TEST(Fpga, OnlyEnabledAndSelectedSocketsHearTheProcessor)
{
    const struct {
        const char* what;
        void (*arrange)(Rig&);
        uint32_t cle;
        uint32_t hearers;
    } cases[] = {
        {"all", [](Rig&) {}, CLE, 0xF},
        {"suspended", [](Rig& rig) { rig.fpga.SetEnabledSockets(0x5); }, CLE, 0x5},
        {"chip enable high", [](Rig& rig) { rig.fpga.Write32(reg::CONTROL, 0x3); }, CLE, 0xC},
        {"two dies at once", [](Rig& rig) { rig.fpga.SetChipEnable(1, true); }, CLE, 0},
        {"parked", [](Rig& rig) { rig.fpga.Write32(reg::SOCKET_CONTROL, 0x40); }, CLE, 0},
        {"the sequencer's lines", [](Rig& rig) { rig.HandLinesToSequencer(); }, CLE, 0},
        {"not legacy", [](Rig& rig) { rig.fpga.Write16(reg::MODE, 0); }, 1 << 17, 0},
        {"not legacy, by the firmware's pin",
         [](Rig& rig) {
             rig.fpga.Write16(reg::MODE, 0);
             rig.fpga.SetChipEnable(0, true);
         },
         1 << 17, 0xF},
    };
    for (const auto& [what, arrange, cle, hearers] : cases) {
        Rig rig;
        for (NandPart& part : rig.parts)
            part.TraceCycles(true);
        arrange(rig);
        rig.Cycle(cle, 0x90);
        for (uint32_t socket = 0; socket < SOCKETS; ++socket) {
            const std::vector<BusCycle> heard(InMask(hearers, socket), {BusCycle::Command, 0x90});
            EXPECT_EQ(rig.parts[socket].Records().cycles, heard) << what << ", socket " << socket;
        }
    }
}

// A part whose chip is deselected reads as busy for as long as a status poll lasts: the poll is
// recorded, and it ends given up. One that ends with every part ready is neither, and a read that
// follows another command is no status poll. Setting the compare registers for the next wait
// makes no bus cycle, so the command that follows a wait is what ends its poll, or the next wait's
// READ STATUS.
TEST(Fpga, RecordsAStatusPollOfADeselectedPartAndCountsThePollsThatGiveUp)
{
    constexpr uint16_t READY = 0x40;
    Rig rig;
    const auto poll = [&rig](int reads) {
        rig.fpga.Write16(reg::COMPARE, READY);
        rig.fpga.Write16(reg::COMPARE_MASK, static_cast<uint16_t>(~READY));
        rig.Cycle(CLE, 0x70);
        uint16_t differing = 0;
        for (int read = 0; read < reads; ++read) {
            if ((differing = rig.fpga.Read16(reg::GANG_DATA)) == 0)
                break;
            rig.Cycle(CLE, 0x70); // as a driver may, before each further read
        }
        rig.Cycle(CLE, 0x00); // back to the data, which ends the poll
        return differing;
    };

    EXPECT_EQ(poll(3), 0);
    rig.fpga.Write32(reg::CONTROL, 0x4); // socket index 2's chip enable high
    EXPECT_EQ(poll(3), 0x4);
    EXPECT_EQ(poll(5), 0x4);
    rig.Cycle(CLE, 0x90);
    rig.fpga.Read16(reg::GANG_DATA);

    EXPECT_THAT(rig.fpga.DeselectedStatusReads(), ElementsAre(2, 2));
    EXPECT_EQ(rig.fpga.GivenUpPolls(), 2u);
}

// A wait that runs out is given up whatever follows it, though the next wait sets the compare
// registers and sends its READ STATUS at once, with no other cycle between: that begins a poll of
// its own. So back-to-back waits on a deselected part are recorded once each, and the first of two
// waits that runs out counts though the second finds every part ready.
TEST(Fpga, AWaitThatRunsOutIsGivenUpThoughAnotherFollowsAtOnce)
{
    constexpr uint16_t READY = 0x40;
    const auto wait = [](Rig& rig) {
        rig.fpga.Write16(reg::COMPARE, READY);
        rig.fpga.Write16(reg::COMPARE_MASK, static_cast<uint16_t>(~READY));
        rig.Cycle(CLE, 0x70);
        uint16_t differing = 0;
        for (int read = 0; read < 3 && (differing = rig.fpga.Read16(reg::GANG_DATA)) != 0; ++read)
            rig.Cycle(CLE, 0x70); // as a driver may, before each further read
        return differing;
    };
    {
        Rig rig;
        rig.fpga.Write32(reg::CONTROL, 0x4); // socket index 2's chip enable high
        EXPECT_EQ(wait(rig), 0x4);
        EXPECT_EQ(wait(rig), 0x4);
        rig.Cycle(CLE, 0x00);
        EXPECT_THAT(rig.fpga.DeselectedStatusReads(), ElementsAre(2, 2));
        EXPECT_EQ(rig.fpga.GivenUpPolls(), 2u);
    }
    {
        Rig rig;
        rig.fpga.Write32(reg::CONTROL, 0x4);
        EXPECT_EQ(wait(rig), 0x4);
        rig.fpga.Write32(reg::CONTROL, 0);
        EXPECT_EQ(wait(rig), 0);
        rig.Cycle(CLE, 0x00);
        EXPECT_THAT(rig.fpga.DeselectedStatusReads(), ElementsAre(2));
        EXPECT_EQ(rig.fpga.GivenUpPolls(), 1u);
    }
}

// A write that changes who hears the processor ends the wait for the parts that heard the poll,
// as a chip enable of the firmware's does: a part left out while it still differs was given up,
// though the poll goes on. Setting the compare registers changes nobody, nor does routing the read
// window, nor the processor's own choice of die, after which the part is ready.
TEST(Fpga, CountsAPollGivenUpWhereAWriteLeavesOutAPartThatDiffers)
{
    constexpr uint16_t READY = 0x40;
    const struct {
        const char* what;
        std::function<void(Rig&)> write;
        uint32_t given_up;
    } CASES[] = {
        {"the socket disabled", [](Rig& rig) { rig.fpga.SetEnabledSockets(0xB); }, 1},
        {"the lines lent to the sequencer and taken back",
         [](Rig& rig) {
             rig.fpga.Write32(reg::SWITCH_DATA, 0xFF);
             rig.fpga.Write32(reg::SWITCH_DATA, 0);
         },
         1},
        {"the compare registers set again",
         [](Rig& rig) { rig.fpga.Write16(reg::COMPARE_MASK, static_cast<uint16_t>(~READY)); }, 0},
        {"the read window routed to another socket", [](Rig& rig) { rig.fpga.RouteReadWindow(1); },
         0},
    };
    for (const auto& [what, write, given_up] : CASES) {
        SCOPED_TRACE(what);
        Rig rig;
        rig.fpga.Write16(reg::COMPARE, READY);
        rig.fpga.Write16(reg::COMPARE_MASK, static_cast<uint16_t>(~READY));
        rig.Cycle(CLE, 0x70);
        rig.fpga.Write32(reg::CONTROL, 0x4); // socket index 2 reads as busy while deselected
        EXPECT_EQ(rig.fpga.Read16(reg::GANG_DATA), 0x4);
        write(rig);
        rig.fpga.Write32(reg::CONTROL, 0);
        EXPECT_EQ(rig.fpga.Read16(reg::GANG_DATA), 0);
        rig.Cycle(CLE, 0x00);
        EXPECT_EQ(rig.fpga.GivenUpPolls(), given_up);
    }
}

// A write that takes away only parts that are ready, while another still differs, leaves the wait
// to the parts that stay: one that still differs when the poll ends has been given up. Where every
// part was ready, the wait is over, and a part let in after it is none of its business.
TEST(Fpga, CountsAPollGivenUpThatRunsOutAfterAWriteLeavesOutOnlyReadyParts)
{
    constexpr uint16_t READY = 0x40;
    const struct {
        const char* what;
        uint32_t deselected; // reads as busy from the READ STATUS on
        uint32_t given_up;
    } CASES[] = {
        {"socket index 2 busy throughout", 0x4, 1},
        {"every part ready, then socket index 3 let in busy", 0, 0},
    };
    for (const auto& [what, deselected, given_up] : CASES) {
        SCOPED_TRACE(what);
        Rig rig;
        rig.fpga.SetEnabledSockets(0x7);
        rig.fpga.Write16(reg::COMPARE, READY);
        rig.fpga.Write16(reg::COMPARE_MASK, static_cast<uint16_t>(~READY));
        rig.Cycle(CLE, 0x70);
        rig.fpga.Write32(reg::CONTROL, deselected);
        EXPECT_EQ(rig.fpga.Read16(reg::GANG_DATA), deselected);
        rig.fpga.SetEnabledSockets(0x5); // socket index 1, which is ready, left out
        rig.fpga.SetEnabledSockets(0xD);
        rig.fpga.Write32(reg::CONTROL, deselected | 0x8);
        EXPECT_EQ(rig.fpga.Read16(reg::GANG_DATA), deselected | 0x8);
        rig.Cycle(CLE, 0x00);
        EXPECT_EQ(rig.fpga.GivenUpPolls(), given_up);
    }
}

// Each read of a poll is of the parts that hear it then, whatever has changed the chip enables
// since the READ STATUS: a part with no die selected is recorded once a poll, and so is one with
// two, as what it is. A read that follows another command is no status read, but one that follows
// a write to a register that makes no bus cycle still is. The sequencer waits for the parts that
// heard its start.
TEST(Fpga, RecordsEveryStatusReadThatNoSingleDieAnswers)
{
    const struct {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> writes;
    } NO_CYCLE[] = {
        {"the compare registers set again", {{reg::COMPARE_MASK, 0xFF00}, {reg::COMPARE, 0x40}}},
        {"the lines lent to the sequencer and taken back",
         {{reg::SWITCH_DATA, 0xFF},
          {reg::SWITCH_ADDRESS, 0xF0},
          {reg::SWITCH_STROBE, 0x1},
          {reg::SWITCH_DATA, 0},
          {reg::SWITCH_ADDRESS, 0},
          {reg::SWITCH_STROBE, 0}}},
        {"the data lines parked and unparked",
         {{reg::SOCKET_CONTROL, 0x40}, {reg::SOCKET_CONTROL, 0}}},
        {"the mode and the enabled sockets set again",
         {{reg::MODE, 0x110}, {reg::SOCKET_SELECT, 0xF000}}},
        {"the sockets' own data",
         {{reg::SOCKET_DATA, 0x12}, {reg::DATA_ENABLE, 0xFF}, {reg::DATA_ENABLE, 0}}},
        {"the sequencer set up and reset",
         {{reg::SEQ_CONFIG, 0x315},
          {reg::SEQ_START, PAGE_BYTES},
          {reg::SEQ_RAM_START, 0},
          {reg::SEQ_BUSY_WAIT, 0},
          {reg::SEQ_CONTROL, RESET},
          {reg::SEQ_CONTROL, 0}}},
        {"the stream set up",
         {{reg::STREAM_RAM_ADDRESS, 0}, {reg::STREAM_COUNT_A, 0}, {reg::STREAM_CONTROL, 0}}},
        {"the pins' routes",
         {{reg::SCOPE, 0},
          {reg::SOCKET_MODE, 0},
          {reg::AUX_CONTROL, 0},
          {reg::PIN_ROUTE, 0},
          {reg::PIN_MUX, 0},
          {reg::EXTERNAL_PINS, 0}}},
    };

    using Step = std::function<void(Rig&)>;
    const Step status = [](Rig& rig) { rig.Cycle(CLE, 0x70); };
    const Step read = [](Rig& rig) { rig.fpga.Read16(reg::GANG_DATA); };
    const Step deselect_2 = [](Rig& rig) { rig.fpga.Write32(reg::CONTROL, 0x4); };
    const Step select_die_1 = [](Rig& rig) { rig.fpga.SetChipEnable(1, true); };
    const Step status_by_pins = [](Rig& rig) { // the firmware's pins, and a dedicated CLE line
        rig.fpga.Write16(reg::MODE, 0);
        rig.fpga.SetChipEnable(0, true);
        rig.Cycle(1 << 17, 0x70);
    };
    const Step deselect_by_pin = [](Rig& rig) { rig.fpga.SetChipEnable(0, false); };
    const Step program = [](Rig& rig) {
        rig.HandLinesToSequencer();
        rig.Start(START_PROGRAM, 5);
        EXPECT_EQ(rig.Await(), 0x40u) << "socket index 2 timed out";
    };
    struct Case {
        std::string what;
        std::vector<Step> steps;
        std::vector<uint32_t> deselected, contended;
    };
    std::vector<Case> cases = {
        {"a chip enable raised between two reads", {status, read, deselect_2, read, read}, {2}, {}},
        {"the same, and the status asked for again",
         {status, read, deselect_2, status, read},
         {2},
         {}},
        {"by the firmware's pin", {status_by_pins, read, deselect_by_pin, read}, {0, 1, 2, 3}, {}},
        {"a second die selected between two reads",
         {status, read, select_die_1, read},
         {},
         {0, 1, 2, 3}},
        {"a read after another command",
         {status, deselect_2, [](Rig& rig) { rig.Cycle(CLE, 0x90); }, read},
         {},
         {}},
        {"the sequencer's", {deselect_2, program}, {2}, {}},
    };
    for (const auto& given : NO_CYCLE) {
        const Step write = [&given](Rig& rig) {
            for (const auto& [address, value] : given.writes)
                rig.fpga.Write32(address, value);
        };
        cases.push_back({given.what, {status, read, write, deselect_2, read}, {2}, {}});
    }
    for (const auto& [what, steps, deselected, contended] : cases) {
        Rig rig;
        for (const Step& step : steps)
            step(rig);
        EXPECT_EQ(rig.fpga.DeselectedStatusReads(), deselected) << what;
        EXPECT_EQ(rig.fpga.ContendedStatusReads(), contended) << what;
    }
}

TEST(Fpga, ARunOfWritesFollowsEveryChangeOfTheLines)
{
    Rig rig;
    const auto write = [&](std::initializer_list<uint16_t> units) {
        for (uint16_t unit : units)
            rig.fpga.Write16(reg::GANG_DATA, unit);
    };
    rig.Open(0x80, 3);
    write({1, 2, 3});
    rig.fpga.SetEnabledSockets(0x1);
    write({4, 5});
    rig.fpga.SetEnabledSockets(0xF);
    write({6, 7});
    rig.fpga.Write16(reg::SOCKET_DATA + 4, 0x42);
    rig.fpga.Write16(reg::DATA_ENABLE, 0xFFFF);
    write({8});
    rig.fpga.Write16(reg::DATA_ENABLE, 0);
    rig.Confirm(0x10);

    EXPECT_THAT(rig.parts[0].Page(0, 3).first(9), ElementsAre(1, 2, 3, 4, 5, 6, 7, 0, 0xFF));
    EXPECT_THAT(rig.parts[1].Page(0, 3).first(7), ElementsAre(1, 2, 3, 6, 7, 0x42, 0xFF));
}

TEST(Fpga, ARunOfReadsKeepsEverySocketAtItsOwnPlaceInThePage)
{
    Rig rig;
    for (NandPart& part : rig.parts)
        part.LoadPage(0, 3, PatternAt(0));
    rig.ReadPage(3);
    EXPECT_EQ(rig.Compare(0), 0);
    EXPECT_EQ(rig.Compare(0xAB01), 0);
    EXPECT_EQ(rig.Compare(0x99), 0xF);
    EXPECT_EQ(rig.fpga.Read16(reg::SOCKET_READ + 12), 2);

    rig.fpga.RouteReadWindow(2);
    EXPECT_EQ(rig.fpga.Read16(reg::SINGLE_DATA), 3);
    EXPECT_EQ(rig.fpga.Read16(reg::SINGLE_DATA), 4);
    EXPECT_EQ(rig.Compare(3), 0x4);
    EXPECT_EQ(rig.Compare(4), 0x4);

    rig.fpga.Write16(reg::SOCKET_DATA, 5);
    rig.fpga.Write16(reg::SOCKET_DATA + 8, 7);
    rig.fpga.Write16(reg::MODE, 0x118);
    EXPECT_EQ(rig.Compare(5), 0xA);
}

TEST(Fpga, AnEmptySocketIsNotBlankAndNeitherIsWhatFollowsAPage)
{
    Rig rig;
    rig.fpga.Insert(1, nullptr);
    rig.ReadPage(0);
    EXPECT_EQ(rig.Compare(0xFF), 0x2);
    rig.fpga.SetEnabledSockets(0xD);
    for (uint32_t unit = 1; unit < PAGE_BYTES; ++unit)
        ASSERT_EQ(rig.Compare(0xFF), 0) << unit;
    EXPECT_EQ(rig.Compare(0xFF), 0xD);
}

TEST(Fpga, ShowsStuckBitsAndRecordsAccessesToNothing)
{
    Rig rig({.stuck_bits = {{reg::COMPARE, 0x1, 0x10}, {reg::PAGE_RAM + 8, 0x80000000}}});
    rig.fpga.Write16(reg::COMPARE, 0x30);
    EXPECT_EQ(rig.fpga.Read16(reg::COMPARE), 0x21);
    uint8_t word[4] = {};
    rig.fpga.ReadWords(reg::PAGE_RAM + 8, word, 1);
    EXPECT_THAT(word, ElementsAre(0x80, 0, 0, 0));
    EXPECT_THAT(rig.fpga.StrayAccesses(), IsEmpty());

    rig.fpga.Write32(reg::PAGE_RAM + reg::PAGE_RAM_BYTES, 0);
    rig.fpga.Read32(reg::WINDOW + 0x9C);
    EXPECT_THAT(rig.fpga.StrayAccesses(), ElementsAre(0xFA41C800, 0xFA40009C));
}

TEST(Sequencer, TakesItsSocketsWhenItStartsAndItsDataWhenItEnds)
{
    Rig rig;
    rig.HandLinesToSequencer();
    rig.Fill(reg::PAGE_RAM, PatternAt(0));
    rig.fpga.SetEnabledSockets(0x3);
    rig.Start(START_PROGRAM, 5);
    rig.fpga.SetEnabledSockets(0xE);
    EXPECT_EQ(rig.fpga.Read32(reg::SEQ_CONTROL) & 0xFF, 1u);
    rig.Fill(reg::PAGE_RAM, PatternAt(9));

    EXPECT_EQ(rig.Await(), 0u);
    EXPECT_THAT(rig.parts[0].Page(0, 5), ElementsAreArray(PatternAt(9)));
    EXPECT_THAT(rig.parts[2].Page(0, 5), Each(0xFF));
}

// A part whose lines are switched away mid-operation is left partly programmed or read.
TEST(Sequencer, RecordsAnOperationWhoseLinesAreTakenBeforeItsResultIsRead)
{
    Rig rig;
    rig.HandLinesToSequencer();
    rig.Fill(reg::PAGE_RAM, PatternAt(0));
    rig.fpga.SetEnabledSockets(0x5);
    rig.Start(START_PROGRAM, 5);
    EXPECT_EQ(rig.Await(), 0u);
    rig.fpga.Write32(reg::SWITCH_DATA, 0);
    EXPECT_THAT(rig.fpga.CutOperations(), IsEmpty()) << "taken after the end was seen";

    rig.HandLinesToSequencer();
    rig.Start(START_COMPARE, 5);
    rig.fpga.Read32(reg::SEQ_CONTROL);
    rig.fpga.Write32(reg::SWITCH_ADDRESS, 0);
    EXPECT_THAT(rig.fpga.CutOperations(),
                ElementsAre(CutOperation{0, {0, 5}, false}, CutOperation{2, {0, 5}, false}));
}

TEST(Sequencer, FindsTheSecondSlotOfEveryLayout)
{
    const struct {
        uint16_t version;
        uint8_t revision;
        uint32_t data, start, ram_start;
    } cases[] = {
        {0xF110, 3, reg::FIRST_RAM + 0x1000, 0x30000840, 0},
        {0xF111, 4, reg::SECOND_RAM, 0x60000840, 0},
        {0xF112, 2, reg::PAGE_RAM + 0x2400, 0x30000840, 0x2400},
        {0xF117, 0, reg::PAGE_RAM + 0x1000, 0x30000840, 0},
    };
    for (const auto& [version, revision, data, start, ram_start] : cases) {
        Rig rig({.version = version, .revision = revision});
        rig.HandLinesToSequencer();
        rig.Fill(data, PatternAt(0));
        rig.fpga.Write32(reg::ADDRESS_WORDS + 0x28, 0x04030201);
        rig.fpga.Write32(reg::SEQ_START, start);
        rig.fpga.Write32(reg::SEQ_RAM_START, ram_start);
        rig.fpga.Write32(reg::SEQ_CONTROL, START_PROGRAM | FROM_PROCESSOR);
        EXPECT_EQ(rig.Await(), 0u);
        EXPECT_THAT(rig.parts[2].Page(0, 3), ElementsAreArray(PatternAt(0))) << version;
    }
}

// What a part is given from a page of the pattern, by the bits that choose the sequencer's path.
TEST(Sequencer, MovesOnlyWhatItsBusWidthInputMultiplexerAndByteCountsLetThrough)
{
    std::vector<uint8_t> low_bytes(PAGE_BYTES);
    for (uint32_t unit = 0; unit < PAGE_BYTES; ++unit)
        low_bytes[unit] = Pattern(2 * unit + 1);
    const auto short_by = [](uint32_t bytes) {
        std::vector<uint8_t> page = PatternAt(0, PAGE_BYTES - bytes);
        page.resize(PAGE_BYTES, 0);
        return page;
    };
    const auto stream_with_counts = [](uint32_t a, uint32_t b) {
        return [a, b](Rig& rig) {
            rig.input = 0;
            rig.fpga.Write32(reg::STREAM_COUNT_A, a);
            rig.fpga.Write32(reg::STREAM_COUNT_B, b);
        };
    };
    const struct {
        const char* what;
        std::function<void(Rig&)> arrange;
        std::vector<uint8_t> given;
        FpgaConfig fpga = {};
    } cases[] = {
        {"as set", [](Rig&) {}, PatternAt(0)},
        {"bit 8 alone", [](Rig& rig) { rig.fpga.Write32(reg::SEQ_CONFIG, 0x115); },
         short_by(PAGE_BYTES)},
        {"bit 9 alone", [](Rig& rig) { rig.fpga.Write32(reg::SEQ_CONFIG, 0x215); },
         short_by(PAGE_BYTES)},
        {"16 bits", [](Rig& rig) { rig.fpga.Write32(reg::SEQ_CONFIG, 0x415); }, low_bytes},
        {"multiplexer released", [](Rig& rig) { rig.fpga.Write32(reg::STREAM_CONTROL, 0); },
         short_by(PAGE_BYTES)},
        {"multiplexer 1", [](Rig& rig) { rig.fpga.Write32(reg::STREAM_CONTROL, 0x40000000); },
         short_by(PAGE_BYTES)},
        {"stream input", stream_with_counts(PAGE_BYTES, PAGE_BYTES), PatternAt(0)},
        {"stream input, first count a word short", stream_with_counts(PAGE_BYTES - 4, PAGE_BYTES),
         short_by(4)},
        {"stream input, second count a word short", stream_with_counts(PAGE_BYTES, PAGE_BYTES - 4),
         short_by(4)},
        {"processor's input on an engine without a stream",
         [](Rig&) {},
         PatternAt(0),
         {.version = FpgaConfig::ACCELERATED_WITH_RECORDS}},
        {"stream input on an engine without one",
         [](Rig& rig) { rig.input = 0; },
         short_by(PAGE_BYTES),
         {.version = FpgaConfig::ACCELERATED_WITH_RECORDS}},
    };
    for (const auto& [what, arrange, given, fpga] : cases) {
        Rig rig(fpga);
        rig.HandLinesToSequencer();
        arrange(rig);
        rig.Fill(reg::FIRST_RAM, PatternAt(0, 2 * PAGE_BYTES));
        rig.Fill(reg::PAGE_RAM, PatternAt(0, 2 * PAGE_BYTES));
        rig.Start(START_PROGRAM, 5);
        EXPECT_EQ(rig.Await(), 0u) << what;
        EXPECT_THAT(rig.parts[1].Page(0, 5), ElementsAreArray(given)) << what;
    }
}

// The processor's input ends with its RAM, the stream's runs round to the start.
TEST(Sequencer, TakesOnlyTheStreamRoundTheEndOfThePageRam)
{
    constexpr uint32_t BEFORE_THE_END = 1000;
    for (const uint32_t input : {FROM_PROCESSOR, 0u}) {
        Rig rig;
        rig.HandLinesToSequencer();
        rig.input = input;
        rig.fpga.Write32(reg::STREAM_COUNT_A, PAGE_BYTES);
        rig.fpga.Write32(reg::STREAM_COUNT_B, PAGE_BYTES);
        rig.Fill(reg::PAGE_RAM, PatternAt(0, reg::PAGE_RAM_BYTES));
        rig.fpga.Write32(reg::SEQ_RAM_START, reg::PAGE_RAM_BYTES - BEFORE_THE_END);
        rig.Start(START_PROGRAM, 5);
        EXPECT_EQ(rig.Await(), 0u);

        const Bytes page = rig.parts[0].Page(0, 5);
        EXPECT_THAT(
            page.first(BEFORE_THE_END),
            ElementsAreArray(PatternAt(reg::PAGE_RAM_BYTES - BEFORE_THE_END, BEFORE_THE_END)));
        const std::vector<uint8_t> rest = input != 0
                                              ? std::vector<uint8_t>(PAGE_BYTES - BEFORE_THE_END, 0)
                                              : PatternAt(0, PAGE_BYTES - BEFORE_THE_END);
        EXPECT_THAT(page.subspan(BEFORE_THE_END), ElementsAreArray(rest)) << input;
    }
}

// Two clocks of 48 MHz and the wait states for each of 2121 cycles, and the part's 300 us.
TEST(Sequencer, SpendsTwoClocksAndItsWaitStatesOnEveryCycle)
{
    for (const uint32_t wait_states : {0u, 3u, 7u}) {
        Rig rig;
        rig.HandLinesToSequencer();
        rig.fpga.Write32(reg::SEQ_CONFIG, 0x315 | wait_states << 12);
        const uint64_t started = platform::host::processor.nanoseconds;
        rig.Start(START_PROGRAM, 5);
        rig.Await();
        const uint64_t spent = platform::host::processor.nanoseconds - started;
        const uint64_t expected =
            300'000 + 2121 * (2 + wait_states) * 1'000'000'000ull / 48'000'000;
        EXPECT_GE(spent, expected) << wait_states;
        EXPECT_LE(spent, expected + 1'000) << wait_states;
    }
}

TEST(Sequencer, TimesOutTheSocketsOnWhichAProgramGoesWrong)
{
    Rig rig;
    rig.parts[0].Faults().failing_program = {{0, 1}};
    rig.parts[1].Faults().hanging_program = {{0, 2}};
    rig.parts[2].Faults().flipped_bits = {{0, 1, 2111, 3}, {0, 2, 2111, 3}};
    const auto program = [&](uint8_t page) {
        rig.fpga.Write32(reg::SEQ_CONTROL, RESET);
        rig.Start(START_PROGRAM, page);
        return rig.Await();
    };
    EXPECT_EQ(program(0), 0xF0u) << "without the lines";
    rig.HandLinesToSequencer();
    EXPECT_EQ(program(1), 0x10u);
    rig.fpga.Write32(reg::SEQ_CONFIG, 0x335);
    EXPECT_EQ(program(2), 0x60u) << "with interleaved verify";
}

TEST(Sequencer, CountsBitErrorsUpToItsLimitsAndTellsOfAMismatchOnce)
{
    for (const auto& [version, counts] : {std::pair{0xF112, 0xF030u}, {0xF117, 0xFF000300u}}) {
        Rig rig({.version = static_cast<uint16_t>(version)});
        rig.HandLinesToSequencer();
        rig.Fill(reg::PAGE_RAM, std::vector<uint8_t>(PAGE_BYTES, 0xFF));
        rig.parts[1].Faults().flipped_bits = {{0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 2111, 7}};
        rig.parts[3].MarkBad(0);
        rig.Start(START_COMPARE, 0);
        EXPECT_EQ(rig.Await(), 0u);
        EXPECT_EQ(rig.fpga.Read32(reg::SEQ_COMPARE_QUEUE), 0xAu);
        EXPECT_EQ(rig.fpga.Read32(reg::SEQ_COMPARE_QUEUE), 0u);
        EXPECT_EQ(rig.fpga.Read32(reg::SEQ_BIT_ERRORS), counts);
        if (version == 0xF117) {
            EXPECT_EQ(rig.fpga.Read32(reg::BIT_ERROR_RECORDS + 4), 0x00018020u);
            EXPECT_EQ(rig.fpga.Read32(reg::BIT_ERROR_RECORDS + 4 * 254), 0x00FE8000u);
            EXPECT_EQ(rig.fpga.Read32(reg::BIT_ERROR_RECORDS + 4 * 255), 0u);
        }

        rig.fpga.Write32(reg::SEQ_CONTROL, RESET);
        EXPECT_EQ(rig.fpga.Read32(reg::SEQ_BIT_ERRORS), counts);
        rig.fpga.Read16(reg::TIMER);
        rig.fpga.Read16(reg::TIMER);
        EXPECT_EQ(rig.fpga.Read32(reg::SEQ_BIT_ERRORS), 0u);
    }
}

TEST(StreamEngine, FeedsTheSequencerAroundTheEndOfThePageRam)
{
    constexpr uint32_t LOADING = 0x400;
    constexpr uint32_t SECOND_BUFFER = 0x4000;
    constexpr uint32_t LOAD_SIX_UNITS_WRAPPING = 0x05820000;

    Rig rig;
    rig.fpga.SeekStream(PatternStream, 1000);
    ASSERT_EQ(rig.fpga.Read32(reg::STREAM_CONTROL), SECOND_BUFFER);
    EXPECT_EQ(rig.fpga.Read32(reg::STREAM_PAGE_RAM + 8192), 0xF7F8F9FAu); // 1000 = 3 * 251 + 247

    rig.fpga.Write32(reg::STREAM_RAM_ADDRESS, 2 * 16384);
    rig.fpga.Write32(reg::STREAM_CONTROL, LOAD_SIX_UNITS_WRAPPING | SECOND_BUFFER);
    EXPECT_NE(rig.fpga.Read32(reg::STREAM_CONTROL) & LOADING, 0u);
    EXPECT_EQ(rig.fpga.Read32(reg::PAGE_RAM + 16384), 0u);
    rig.Await(reg::STREAM_CONTROL, LOADING);

    rig.HandLinesToSequencer();
    rig.input = 0;
    rig.fpga.Write32(reg::STREAM_COUNT_A, PAGE_BYTES);
    rig.fpga.Write32(reg::STREAM_COUNT_B, PAGE_BYTES);
    rig.fpga.Write32(reg::SEQ_RAM_START, 8192 + 4 * PAGE_BYTES);
    rig.Start(START_PROGRAM, 4);
    EXPECT_EQ(rig.Await(), 0u);
    EXPECT_THAT(rig.parts[3].Page(0, 4), ElementsAreArray(PatternAt(1000 + 4 * PAGE_BYTES)));

    rig.fpga.SeekStream(PatternStream, 1);
    EXPECT_EQ(rig.fpga.Read32(reg::STREAM_CONTROL) & SECOND_BUFFER, 0u);
    EXPECT_EQ(rig.fpga.Read32(reg::STREAM_PAGE_RAM), 0x01020304u);
}

} // namespace
} // namespace site
