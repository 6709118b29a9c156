/*
 * Drives the NAND driver against four simulated parts, either with single bus cycles or through
 * the sequencer. Start has to come first, as it sets up the driver, the pins and the supply that
 * the other sequences rely on. Every access goes to one page number in a different block for each
 * socket, so data that reaches the wrong socket shows up. Preload, Flip and Stored reach the cells
 * directly, so that what the driver did can be checked without it.
 */
#include "tests/module/nandapi/DriverBench.h"

#include "platform/timing.h"

#include <random>

namespace {

constexpr uint32_t PAGES_PER_BLOCK = 64;

site::NandConfig SmallPart(uint32_t bus_width)
{
    return {.geometry = {.blocks = 8, .pages_per_block = PAGES_PER_BLOCK, .bus_width = bus_width}};
}

} // namespace

DriverBench::DriverBench(uint16_t version, uint8_t revision, uint32_t bus_width)
    : BareSite({.version = version, .revision = revision}, ALL_SOCKETS, SmallPart(bus_width)),
      m_bus_width(bus_width)
{}

// Hands back a raised error instead of letting it through; the zero result is checked only if
// nothing was raised.
std::optional<ProgException> DriverBench::Initialize(bool legacy_pins)
{
    return ErrorOf([&] { EXPECT_EQ(driver.Initialize(&firmware, legacy_pins), 0); });
}

void DriverBench::Start(bool legacy_pins)
{
    driver.Initialize(&firmware, legacy_pins);
    // The sequencer is set up only where the FPGA has one. The pins are assigned afterwards in
    // either case, before any level is set on them.
    if (driver.SpeedUpInstalled()) {
        const NAND_API_PARMS parms = SequencerParms();
        driver.SetFPGADefaults();
        driver.SM_InitNandParameters(&parms);
    }
    if (legacy_pins)
        driver.InitPins(PIN_CE, PIN_ADX6, PIN_ADX7, PIN_ADX5, PIN_ADX4);
    else
        driver.InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_ADX18, PIN_ADX17);

    firmware.VccSet(330, 1);
    driver.PinSet(PIN_WP, PIN_LEVEL_HIGH);
    driver.PinSet(PIN_CE, PIN_LEVEL_LOW);
}

NAND_API_PARMS DriverBench::SequencerParms() const
{
    return {
        .PageSize = Units(), .NumAddrBytes = 5, .DataWidth = m_bus_width, .TwoByteReadCmd = true};
}

std::array<uint32_t, NANDHardwareAPI::SM_ADDRESS_WORDS> DriverBench::AddressWords(uint32_t page)
{
    std::array<uint32_t, NANDHardwareAPI::SM_ADDRESS_WORDS> words = {};
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        const uint32_t row = BLOCKS[socket] * PAGES_PER_BLOCK + page;
        // Each word is one address cycle, with a byte lane per socket. For page 2 the rows are
        // 0xC2, 0x1C2, 0x102 and 0x42, which gives words[2] = 0x4202C2C2 and words[3] =
        // 0x00010100. The words left at zero select column 0.
        words[2] |= (row & 0xFF) << 8 * socket;
        words[3] |= (row >> 8) << 8 * socket;
    }
    return words;
}

Page DriverBench::Stored(uint32_t socket, uint32_t page) const
{
    const site::Bytes cells = Part(socket).Page(BLOCKS[socket], page);
    return {cells.begin(), cells.end()};
}

void DriverBench::Preload(uint32_t page, const Page& contents)
{
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        Part(socket).LoadPage(BLOCKS[socket], page, contents);
}

void DriverBench::Flip(uint32_t socket, uint32_t page, uint32_t byte, uint8_t bits)
{
    Page contents = Stored(socket, page);
    // An exclusive or, so flipping the same bits twice restores the page; at() throws for a byte
    // beyond its end.
    contents.at(byte) ^= bits;
    Part(socket).LoadPage(BLOCKS[socket], page, contents);
}

void DriverBench::Open(uint8_t command, uint32_t page)
{
    AwaitReady();
    driver.CommandCycle(command);
    for (const uint32_t bytes : AddressWords(page))
        driver.AddressCycle(bytes);
}

void DriverBench::AwaitReady()
{
    constexpr uint16_t READY = 0x40;
    // Set mask bits are left out of the comparison, so only the ready bit of the status byte
    // counts. GangRead returns 0 once every part shows it.
    fpga.Write16(reg::COMPARE_MASK, static_cast<uint16_t>(~READY));
    fpga.Write16(reg::COMPARE, READY);
    driver.CommandCycle(0x70);
    for (int polls = 0; driver.GangRead() != 0; ++polls) {
        ASSERT_LT(polls, 1000);
        platform::Spin(10); // a microsecond, as the algorithm pauses
    }
    // Compares data again: the low byte alone on an 8-bit bus, all 16 bits on a wider one. COMPARE
    // itself still holds the ready bit.
    fpga.Write16(reg::COMPARE_MASK, m_bus_width == 8 ? 0xFF00 : 0);
}

void DriverBench::OpenProgram(uint32_t page)
{
    Open(0x80, page);
}

void DriverBench::ConfirmProgram()
{
    driver.CommandCycle(0x10);
    AwaitReady();
}

void DriverBench::OpenRead(uint32_t page)
{
    Open(0x00, page);
    driver.CommandCycle(0x30);
    AwaitReady();
    // Polling left the parts putting out their status; this command returns them to the page data
    // without a new address.
    driver.CommandCycle(0x00);
}

void DriverBench::LoadSlot(uint32_t page, const Page& contents, bool second)
{
    driver.SM_SetNandAddr(AddressWords(page).data(), second);
    driver.CopyData2BRAM(contents.data(), second, static_cast<uint32_t>(contents.size()));
}

uint8_t DriverBench::SequencerCompare(uint32_t page, const Page& expected, bool second)
{
    LoadSlot(page, expected, second);
    driver.SM_DataCompareBuff8(Units(), second, true);
    return driver.SM_VerData_GetResult();
}

Page TestPage(uint32_t seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same page on every
    // platform and a failure can be repeated.
    std::mt19937 random(seed);
    Page page(DriverBench::PAGE_BYTES);
    for (uint8_t& byte : page)
        byte = static_cast<uint8_t>(random());
    return page;
}

ErrorMatcher IsDriverError(uint32_t code, uint16_t line, const std::string& message)
{
    return testing::AllOf(IsError(code, message), IsRaisedAt("NANDAPI", line));
}
