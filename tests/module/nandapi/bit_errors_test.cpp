// The bit errors of a sequencer compare, by socket and by sector.
#include "tests/module/nandapi/DriverBench.h"

using namespace testing;

namespace {

constexpr const char* LIMIT = "Error bits allowed per sector";
constexpr const char* STRUCTURE = "sector structure for error bits";

using Counts = NANDHardwareAPI::SectorBitErrors;

// Settings have to be in the firmware before Start, because the driver takes them in while it
// initializes. The page is preloaded last, so each test begins with parts that match m_data and
// adds its own wrong bits.
class BitErrorBench : public DriverBench {
public:
    BitErrorBench(uint16_t version, site::Settings settings, uint32_t bus_width = 8)
        : DriverBench(version, 6, bus_width)
    {
        firmware.settings = std::move(settings);
        Start();
        driver.SM_SetSwitchMask(2, 1);
        Preload(0, m_data);
    }

    // Compares the page, and fills `counts` as for a page of this shape.
    uint32_t Status(uint16_t main_bytes = 2048, uint16_t spare_bytes = 64)
    {
        // The compare comes first, since the driver reports on the compare that ran last. Clearing
        // counts here lets one bench serve several places in a row.
        SequencerCompare(0, m_data);
        counts = {};
        return driver.GetBitErrStatus(counts, main_bytes, spare_bytes);
    }

    // The outer index is the sector and the inner one the socket, so counts[3][0] belongs to
    // sector 3 of the first socket.
    std::array<Counts, 4> counts = {};

private:
    const Page m_data = TestPage(3);
};

TEST(BitErrors, TheStructureSaysWhichSectorAByteBelongsTo)
{
    constexpr int OUTSIDE = -1;
    struct Place {
        uint16_t main_bytes, spare_bytes;
        uint32_t byte;
        int sector;
    };
    // Structure 0 cuts the page every 528 bytes whatever its shape, so byte 1056 is in sector 2.
    // Structure 1 takes 512 main bytes, and 16 spare bytes from behind the main area: spare byte
    // 20 gives 20 / 16 = 1, while 64 gives 4, past the last sector. Structures 2 and 3 share the
    // spare area out among the sectors present: 1024 + 128 bytes make two sectors of 576, or of
    // 512 and 64.
    const std::vector<Place> by_structure[] = {
        {{2048, 64, 527, 0}, {2048, 64, 528, 1}, {2048, 64, 2111, 3}, {1024, 128, 1056, 2}},
        {{2048, 64, 511, 0},
         {2048, 64, 1024, 2},
         {2048, 64, 2048 + 20, 1},
         {1024, 128, 1024 + 64, OUTSIDE}},
        {{1024, 128, 575, 0}, {1024, 128, 576, 1}, {1024, 2, 527, 0}, {256, 8, 263, 0}},
        {{1024, 128, 512, 1},
         {1024, 128, 1024 + 63, 0},
         {1024, 128, 1024 + 64, 1},
         {256, 8, 263, 0}},
    };
    for (uint32_t structure = 0; structure < std::size(by_structure); ++structure) {
        BitErrorBench bench(ACCELERATED_WITH_RECORDS, {{LIMIT, 4}, {STRUCTURE, structure}});
        for (const Place& place : by_structure[structure]) {
            SCOPED_TRACE(Message() << "structure " << structure << ", byte " << place.byte);
            std::array<Counts, 4> expected = {};
            // A byte outside all sectors is still in the status, but leaves every count at zero.
            if (place.sector != OUTSIDE)
                expected[place.sector][1] = 3;

            bench.Flip(1, 0, place.byte, 0b111);
            // The status holds one byte per socket, so three wrong bits in socket index 1 read as
            // 0x300.
            EXPECT_EQ(bench.Status(place.main_bytes, place.spare_bytes), 0x300u);
            EXPECT_EQ(bench.counts, expected);
            // The same flip again restores the byte, so the next place starts from a matching
            // page.
            bench.Flip(1, 0, place.byte, 0b111);
        }
    }
}

TEST(BitErrors, OnlySocketsThatTakePartAreCountedAndOnlyAsFarAsNeeded)
{
    BitErrorBench bench(ACCELERATED_WITH_RECORDS, {{LIMIT, 4}}, 16);
    bench.Flip(0, 0, 10, 0b1);
    bench.Flip(0, 0, 11, 0b11);
    bench.Flip(1, 0, 11, 0b1);
    bench.Flip(0, 0, 600, 0b1);
    bench.Flip(3, 0, 2000, 0b11111);

    EXPECT_EQ(bench.Status(), 0x05000104u);
    // Bytes 10 and 11 share sector 0, which gives 1 + 2 = 3 for the first socket. Byte 600 adds
    // one in sector 1, and the status sums both to 4.
    EXPECT_THAT(bench.counts,
                ElementsAre(Counts{3, 1, 0, 0}, Counts{1, 0, 0, 0}, Counts{}, Counts{0, 0, 0, 5}));

    // Status() is not used here because it would compare again. The result of the earlier compare
    // stays in the engine, so the status word is unchanged and only the counts are narrowed to
    // socket index 1.
    bench.fpga.SetEnabledSockets(0b0010);
    bench.counts = {};
    EXPECT_EQ(bench.driver.GetBitErrStatus(bench.counts, 2048, 64), 0x05000104u);
    EXPECT_THAT(bench.counts, ElementsAre(Counts{0, 1, 0, 0}, Counts{}, Counts{}, Counts{}));
    EXPECT_THAT(bench.Console(), EndsWith("dwErrBRegValue = 0x5000104\nErrBRecord = 0x50013\n"));
}

TEST(BitErrors, WithoutALimitPerSectorThereIsOnlyTheStatus)
{
    // Two wrong bits in socket index 2 show the width of a field: four bits per socket give
    // 0x0200, eight give 0x020000.
    const struct {
        uint16_t version;
        uint32_t status;
    } engines[] = {{ACCELERATED, 0x0200}, {ACCELERATED_WITH_RECORDS, 0x020000}};
    for (const auto& engine : engines) {
        // The limit is a byte, and the structure matters only with a limit.
        BitErrorBench bench(engine.version, {{LIMIT, 256}, {STRUCTURE, 9}});
        bench.Flip(2, 0, 0, 0b11);
        EXPECT_EQ(bench.Status(), engine.status);
        EXPECT_THAT(bench.counts, Each(Counts{}));
    }
}

TEST(BitErrors, SettingsThatTheEngineCannotServeAreRefused)
{
    {
        DriverBench bench(STANDARD);
        bench.firmware.settings = {{LIMIT, 1}};
        EXPECT_THAT(bench.Initialize(), AllOf(IsError(553), IsRaisedAt("NANDAPI", 303)));
        // A refused limit is not kept.
        EXPECT_EQ(bench.driver.ErrBitsAllowedPerSector(), 0);
    }
    DriverBench bench(ACCELERATED_WITH_RECORDS);
    // Structures 0 to 3 are the ones served, so 4 is the first value to be refused, and only
    // because a limit is set.
    bench.firmware.settings = {{LIMIT, 1}, {STRUCTURE, 4}};
    EXPECT_THAT(
        bench.Initialize(),
        IsDriverError(553, 335, "!Not supported option of 'sector structure for error bits' !\n"));
}

} // namespace
