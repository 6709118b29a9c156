// The Windows CE style: its parts as the driver reads them.
#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"
#include "tests/support/ReferenceCodes.h"

namespace {

using namespace testing;

constexpr uint32_t WINDOWS_CE = 16;

// The replacement that the table in this block names, of a part with 2048-byte pages.
uint32_t EntryOf(const SchemeJob& job, uint32_t socket, uint32_t table, uint32_t block)
{
    return job.At(socket, table, 1 + (block + 1) / 1024).Le16((block + 1) % 1024 * 2);
}

TEST(WindowsCe, ListsReplacementsFromBelowTheHighestGoodBlock)
{
    const struct {
        BlockList bad;
        uint32_t table, count;
        std::map<uint32_t, uint32_t> replacements;
    } parts[] = {
        {{}, 4095, 0, {}},
        {{1}, 4095, 1, {{1, 4094}}},
        {{2, 3, 4095}, 4094, 4, {{2, 4093}, {3, 4092}, {4095, 4091}}},
        {{3, 1023, 4093}, 4095, 4, {{3, 4094}, {1023, 4092}, {4093, 4091}}},
    };
    BadBlockPatterns patterns;
    for (const auto& part : parts)
        patterns.push_back(part.bad);
    const SchemeJob job(RowOf(WINDOWS_CE).WithBadBlocks(patterns), PROGRAM_AND_VERIFY);
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);

    for (uint32_t socket = 0; const auto& part : parts) {
        SCOPED_TRACE(socket);
        EXPECT_EQ(job.At(socket, part.table, 0).Bytes(), job.image->Page(0, 0));
        EXPECT_EQ(job.At(socket, part.table, 1).Le16(0), part.count);

        std::map<uint32_t, uint32_t> listed;
        for (uint32_t block = 0; block < 4096; ++block) {
            if (const uint32_t entry = EntryOf(job, socket, part.table, block); entry != 0xFFFF)
                listed[block] = entry;
        }
        EXPECT_EQ(listed, part.replacements);
        for (uint32_t block = 0; block <= 3; ++block) {
            EXPECT_EQ(job.At(socket, listed.contains(block) ? listed[block] : block).Bytes(),
                      job.image->Page(block, 1));
        }

        // Four pages are full. The code of the first covers the count.
        for (uint32_t number = 1; number <= 4; ++number) {
            const StoredPage page = job.At(socket, part.table, number);
            PageBytes spare = StoredPage(job.image->Page(0, 0)).Bytes(2048, 64);
            std::ranges::copy(reference::Hamming(page.Bytes(0, 512),
                                                 "LP7..4 LP2 LP3 LP0 LP1 LP15..8 CP5..0 LP17 LP16"),
                              spare.begin() + 8);
            EXPECT_EQ(page.Bytes(2048, 64), spare) << "page " << number;
        }
        EXPECT_TRUE(job.At(socket, part.table, 5).IsAll(0xFF, 2, 2110));
        EXPECT_TRUE(job.At(socket, part.table, 6).IsErased());
        ++socket;
    }
}

TEST(WindowsCe, ShiftsTheImageByOnePageAcrossWindowsAndUpToTheTablesBlock)
{
    SchemeRow row = RowOf(WINDOWS_CE).On({.blocks = 32, .pages_per_block = 4}).WithBadBlocks({});
    const SchemeJob job(row.Selecting({{0, 31}}));
    ASSERT_EQ(job.Passed(), ALL_SOCKETS);
    for (uint32_t page = 0; page < 27 * 4; ++page) {
        ASSERT_EQ(job.At(0, page / 4, page % 4).Bytes(),
                  job.image->Page((page + 1) / 4, (page + 1) % 4))
            << page;
    }
    EXPECT_TRUE(job.IsErased(0, 27));
}

TEST(WindowsCe, APartFailsWhenItsCountReachesTheLimit)
{
    BareScheme bare({.blocks = 32, .max_bad = 4});
    bare.Build(WINDOWS_CE);
    EXPECT_FALSE(bare.Scan({{{1, 2, 3}, {1, 2, 3, 4}, {30, 31}, {1, 30}}}));
    EXPECT_EQ(bare.FailedSockets(), 0b0110);
    EXPECT_THAT(bare.firmware.event_log, Contains("Number of bad blocks exceeds maximum on dut3"));

    const BlockList four = {1, 2, 3, 4};
    EXPECT_TRUE(bare.Scan({four, four, four, four}));
}

TEST(WindowsCe, RefusesAJobThatCannotGiveAWholeTable)
{
    const struct {
        TestDevice device;
        uint32_t image_blocks, read_limit;
        ErrorMatcher error;
    } cases[] = {
        {{.blocks = 32}, 27, UINT32_MAX, IsError(552)},
        {{.blocks = 32, .max_bad = 32}, 32, UINT32_MAX, IsError(552)},
        {{.blocks = 32}, 28, 2111, IsError(552, "ImageBufGet Failed")},
        {{.blocks = 1024, .pages_per_block = 2}, 1024, UINT32_MAX, IsError(553, "Bad pBFFI")},
    };
    for (const auto& c : cases) {
        BareScheme bare(c.device);
        bare.params.img_blocks = c.image_blocks;
        bare.firmware.faults.image_read_limit = c.read_limit;
        EXPECT_THAT(ErrorOf([&] { bare.Build(WINDOWS_CE); }), c.error);
    }
}

TEST(WindowsCe, WhatTheImageLacksOfALastPageIsErased)
{
    BareScheme bare({.blocks = 32, .pages_per_block = 4});
    bare.image->Fill({0, 2});
    bare.Build(WINDOWS_CE);
    bare.Scan();
    EXPECT_EQ(bare.PagesFor(0, 3)[0], bare.image->Page(1, 0));
    bare.firmware.faults.image_read_limit = 10;
    EXPECT_TRUE(StoredPage(bare.PagesFor(1, 3)[0]).IsAll(0xFF, 10, 2102));
}

} // namespace
