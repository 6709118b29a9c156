// Pages that go from the firmware's stream to the parts without passing the processor.
#include "tests/module/nandapi/DriverBench.h"

using namespace testing;
using namespace AlgorithmTypes;

namespace {

constexpr uint32_t PAGE_BYTES = DriverBench::PAGE_BYTES;
// Where the stream begins in the page RAM, as RamAddress shows.
constexpr uint32_t PRELOADED_BYTES = 8192;

// A stream of the test pages 0, 1, 2 and so on, loaded until the page RAM is full. Page 4 lies
// across the end of the RAM.
class StreamBench : public DriverBench {
public:
    explicit StreamBench(uint32_t bus_width = 8) : DriverBench(STREAMING, 2, bus_width)
    {
        for (uint32_t page = 0; page < 10; ++page)
            std::ranges::copy(TestPage(page), std::back_inserter(m_stream));
        Start();
        // The source holds this and reads m_stream whenever the engine wants more, so the bench
        // must stay where it was built. The call to at() throws if a read starts past the ten
        // pages.
        fpga.SeekStream(
            [this](uint64_t position, std::span<uint8_t> bytes) {
                std::copy_n(&m_stream.at(position), bytes.size(), bytes.begin());
                return true;
            },
            0);

        EXPECT_EQ(driver.TW_MassStorageGetCurrentBRAMBuffer(), 1);
        driver.TW_MassStorageSetAddrWrapMode(1);
        driver.TW_MassStorageSetBRAMAddr(2 * PRELOADED_BYTES);
        driver.SM_SetSwitchMask(2, 0);
        driver.SD_MassStorageLoad(20);
        // Waiting here means that the first operation of a test finds the loader idle and its data
        // in place.
        driver.SD_MassStorageWaitDone();
    }

    // Addresses simply run on past the end of the RAM, and it is the engine that wraps them. Page
    // 4 starts at 8192 + 4 * 2112 = 16640 and would end at 18752.
    static uint32_t RamAddress(uint32_t page) { return PRELOADED_BYTES + page * PAGE_BYTES; }

    // Even pages use the first slot and odd ones the second. The address words must be in that
    // slot before TW_StartOp sets it going.
    void StartPage(DEV_OP_E op, uint32_t page)
    {
        const bool second = page % 2 != 0;
        driver.SM_SetNandAddr(AddressWords(page).data(), second);
        driver.TW_StartOp(op, Units(), RamAddress(page), true, true, second);
    }

private:
    Page m_stream;
};

TEST(TurboWeave, StreamedPagesGoToFourPartsAndCompare)
{
    for (const uint32_t bus_width : {8, 16}) {
        StreamBench bench(bus_width);
        for (uint32_t page = 0; page < 8; ++page) {
            SCOPED_TRACE(Message() << bus_width << " bits, page " << page);
            bench.StartPage(PROGRAM, page);
            EXPECT_EQ(bench.driver.SM_ProgData_GetResult(), 0);
            for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
                EXPECT_EQ(bench.Stored(socket, page), TestPage(page));

            // The bit is flipped after programming, in a socket that changes with the page. Page 6
            // gives 6 % 4 = 2, so the expected mask is 1 << 2 = 4.
            bench.Flip(page % MAX_SOCKET_NUM, page, PAGE_BYTES - 1, 0x01);
            // Both operations must give the same answer: BLANKCHECK, too, finds only the socket
            // that was flipped, although all four parts hold a programmed page.
            bench.StartPage(page < 4 ? VERIFY : BLANKCHECK, page);
            EXPECT_EQ(bench.driver.SM_VerData_GetResult(), 1 << page % MAX_SOCKET_NUM);
        }
        // Each counter holds the bytes of one page after many operations, so it starts afresh
        // every time. It counts bytes on the wide bus as well, not units.
        EXPECT_EQ(bench.fpga.Read32(reg::STREAM_COUNT_A), PAGE_BYTES);
        EXPECT_EQ(bench.fpga.Read32(reg::STREAM_COUNT_B), PAGE_BYTES);
        EXPECT_THAT(bench.fpga.StrayAccesses(), IsEmpty());

        bench.driver.TW_Reset();
        EXPECT_EQ(bench.fpga.Read32(reg::STREAM_CONTROL), 0x0F004000u);
        EXPECT_EQ(bench.fpga.Read32(reg::SWITCH_DATA), 0u);
    }
}

TEST(TurboWeave, ACopyFollowsThePageRamRoundItsEnd)
{
    StreamBench bench;
    Page copy(PAGE_BYTES);
    // Page 4 needs a copy that goes on at the start of the RAM, and page 5 one whose address is
    // already past the end. The last argument selects the second counter, which therefore stays 0
    // for page 4.
    for (const uint32_t page : {4, 5}) {
        bench.driver.TW_CopyBRAMBuffer(copy.data(), PAGE_BYTES, bench.RamAddress(page), page == 5);
        EXPECT_EQ(copy, TestPage(page));
        EXPECT_EQ(bench.fpga.Read32(reg::STREAM_COUNT_B), page == 5 ? PAGE_BYTES : 0);
    }
    // The length and the address must each be a multiple of four; the length is checked first.
    EXPECT_THAT(ErrorOf([&] { bench.driver.TW_CopyBRAMBuffer(copy.data(), 6, 0, false); }),
                IsDriverError(32, 1931, "assert failed: (nBytes%4)==0"));
    EXPECT_THAT(ErrorOf([&] { bench.driver.TW_CopyBRAMBuffer(copy.data(), 8, 2, false); }),
                IsDriverError(32, 1932, "assert failed: (byte_addr%4)==0"));
}

TEST(TurboWeave, TroubleInTheEngineEndsTheOperation)
{
    StreamBench bench;
    NANDHardwareAPI& driver = bench.driver;
    const auto wait = [&] { driver.SD_MassStorageWaitDone(); };
    const auto set_address = [&] { driver.TW_MassStorageSetBRAMAddr(0x2000); };
    // Bit 0x0400 means busy, and each of the three steps that meet it fails at a line of its own.
    // The values 0x3800, 0x3000 and 0x2000 lose one bit at a time, and each has its own error. An
    // address register that reads back with 0x8 too much is refused, while a difference of 0x5 in
    // the lowest bits is accepted.
    const struct {
        site::StuckBits stuck;
        std::function<void()> step;
        ErrorMatcher error;
    } cases[] = {
        {{reg::STREAM_CONTROL, 0x0400}, wait, IsDriverError(553, 2608)},
        {{reg::STREAM_CONTROL, 0x3800}, wait, IsDriverError(553, 2615)},
        {{reg::STREAM_CONTROL, 0x3000}, wait, IsDriverError(553, 2620)},
        {{reg::STREAM_CONTROL, 0x2000}, wait, IsDriverError(553, 2625)},
        {{reg::STREAM_CONTROL, 0x0400},
         [&] { driver.SD_MassStorageLoad(4); },
         IsDriverError(553, 2571)},
        {{reg::STREAM_CONTROL, 0x0400}, set_address, IsDriverError(553, 2680, "SM_BUSY\n")},
        {{reg::STREAM_RAM_ADDRESS, 0x8}, set_address, IsDriverError(553, 2703, "i=000\n")},
        {{reg::STREAM_RAM_ADDRESS, 0x5}, set_address, Eq(std::nullopt)},
        {{reg::SEQ_CONTROL, 0x1},
         [&] { bench.StartPage(PROGRAM, 0); },
         IsDriverError(32, 1863, "TW_StartOp: SM is busy!")},
    };
    for (const auto& trouble : cases) {
        // Each case replaces the fault before it, but the bench is shared, so a step must work
        // again after an earlier one has failed.
        bench.fpga.Faults() = {trouble.stuck};
        EXPECT_THAT(ErrorOf(trouble.step), trouble.error);
    }
}

} // namespace
