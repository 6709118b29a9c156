// The scheme that reads a range of a master part.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"

using namespace testing;

namespace {

const char* const MOVE = "BBM RB: Move Read Blocks";
const char* const FROM = "BBM RB: Read Chip Blocks From";
const char* const TOTAL = "BBM RB: Total Read Blocks";

TEST(ReadBackScheme, AdjustsARangeThatDoesNotFit)
{
    const std::tuple<Settings, std::string, uint32_t> cases[] = {
        {{}, "#0th ~ #4095th", 4096},
        {{{FROM, 100}}, "#100th ~ #4195th", 4096},
        {{{FROM, 5000}, {TOTAL, 10}}, "#0th ~ #9th", 4096},
        {{{FROM, 100}, {TOTAL, 0}}, "#100th ~ #4095th", 4096},
        {{{FROM, 100}, {TOTAL, 0xFFFFFFFF}}, "#100th ~ #4095th", 4096},
        {{{MOVE, 1}, {FROM, 100}, {TOTAL, 50}}, "#100th ~ #149th", 50},
        {{{MOVE, 1}, {FROM, 4000}, {TOTAL, 500}}, "#4000th ~ #4095th", 96},
        {{{MOVE, 1}, {FROM, 4000}}, "#4000th ~ #4095th", 96},
    };
    for (const auto& [settings, range, blocks] : cases) {
        BareScheme bare(TestDevice::FullSize());
        bare.firmware.settings = settings;
        EXPECT_EQ(bare.Build(140).NumBlocksReadGet(), blocks) << range;
        EXPECT_THAT(EventLogOf(bare.firmware), HasSubstr("Only blocks " + range + " of the chip"));
    }
}

// Each block of the master has its number in byte 0 of page 2. Block 5 is bad on another socket,
// as the last of more bad blocks than the device allows.
TEST(ReadBackScheme, ReadsTheRangeWithoutTheBadBlocks)
{
    const Settings range = {{FROM, 4}, {TOTAL, 3}};
    const std::pair<Settings, PageBytes> cases[] = {
        {range, {0xFF, 0xFF, 0xFF, 0xFF, 4, 0xFF, 6, 0xFF}},
        {range | Settings{{MOVE, 1}}, {4, 0xFF, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {range | Settings{{MOVE, 1}, {"BBM RB: Read Bad Blocks", 1}},
         {4, 5, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& [settings, expected] : cases) {
        SchemeSite site(RowOf(140)
                            .On({.blocks = 8, .pages_per_block = 4, .max_bad = 1})
                            .Selecting({{0, 7}})
                            .WithBadBlocks({{1, 2, 5}})
                            .With(settings),
                        Engine::Cpu);
        for (uint8_t block = 0; block < 8; ++block)
            site.Part(3).LoadPage(block, 2, PageBytes(2112, block));
        EXPECT_EQ(site.RunJob({Operation::Read}).Passed(), ALL_SOCKETS);

        PageBytes read;
        for (uint32_t block = 0; block < 8; ++block)
            read.push_back(site.ReadBack().Bytes(site.image->OffsetOf(block, 2), 1)[0]);
        EXPECT_EQ(read, expected);
    }
}

} // namespace
