// A factory mark that is erased is lost for good: the part's next programming takes the block for
// a good one. The erase that goes by the scheme's blocks must spare them as the whole-device one
// does, and a block that a scheme writes whatever its mark says is erased only by the program.
#include "tests/module/schemes/SchemeJob.h"

#include <algorithm>

using namespace site;
using namespace testing;

namespace {

constexpr uint32_t BAD_SOCKET = 1;

SchemeRow InSchemeStyle(SchemeRow row)
{
    row.device.reserved4 |= RSV4_BBM_STYLE_ERASE;
    return row;
}

// A factory mark: pages 0 and 1 hold 0x00 throughout.
AssertionResult KeepsItsMark(const NandPart& part, uint32_t block)
{
    for (uint32_t page = 0; page < 2; ++page) {
        const auto bytes = part.Page(block, page);
        if (!std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0x00; }))
            return AssertionFailure() << "block " << block << " page " << page << " lost its mark";
    }
    return AssertionSuccess();
}

std::vector<uint32_t> MarkedErases(const SchemeSite& site)
{
    return site.Part(BAD_SOCKET).Records().bad_block_erases;
}

// The scheme maps its reserve and its header blocks onto the top of the part, bad or not.
TEST(FactoryMarks, TheSchemeStyleEraseSparesEveryBadBlockThatTheSchemeMapsTo)
{
    const BlockList bad = {1, 2, 7, 100, 2000, 3999, 4000, 4001, 4050, 4090, 4093, 4094, 4095};
    const SchemeRow row = InSchemeStyle(RowOf(206))
                              .With({{"Check BB Marker In DataFile", 0}})
                              .Selecting({{0, 9}, {3990, 4095}})
                              .WithBadBlocks({{}, bad});
    SchemeSite site(row);
    site.image->Fill({0, 9});
    site.RunJob();
    EXPECT_EQ(site.Passed(), ALL_SOCKETS) << site.Result();
    EXPECT_THAT(MarkedErases(site), IsEmpty());
    for (const uint32_t block : bad)
        EXPECT_TRUE(KeepsItsMark(site.Part(BAD_SOCKET), block));
    EXPECT_THAT(MisuseLines(UnexpectedMisuses(site, row)), IsEmpty());
}

// The marker block takes the device's last block, and a skip scheme for a boot ROM keeps block 0.
struct OwnBlock {
    uint32_t id;
    uint32_t block;
};
constexpr OwnBlock OWN_BLOCKS[] = {{238, 4095}, {254, 0}};

TEST(FactoryMarks, AnEraseOnlyJobLeavesTheSchemesOwnBlockMarked)
{
    for (const auto& [id, block] : OWN_BLOCKS) {
        SCOPED_TRACE("scheme " + std::to_string(id));
        const SchemeJob job(RowOf(id).WithBadBlocks({{}, {block}}), {Operation::Erase});
        EXPECT_EQ(job.Passed(), ALL_SOCKETS) << job.Result();
        EXPECT_THAT(MarkedErases(job), IsEmpty());
        EXPECT_TRUE(KeepsItsMark(job.Part(BAD_SOCKET), block));
    }
}

// Such a job writes the block as it did when the erase took it: erased, then the scheme's pages, as
// on a part where the block is good. The blank check between leaves it out where it is still
// marked.
TEST(FactoryMarks, AJobThatProgramsStillErasesTheSchemesOwnBlockFirst)
{
    for (const auto& [id, block] : OWN_BLOCKS) {
        const SchemeRow row =
            RowOf(id).With({{"Check BB Marker In DataFile", 0}}).WithBadBlocks({{}, {block}});
        for (const Engine engine : {Engine::Cpu, Engine::Sequencer}) {
            SCOPED_TRACE("scheme " + std::to_string(id) + " on " + PrintToString(engine));
            const SchemeJob job(row, DEFAULT_OPERATIONS, engine);
            EXPECT_EQ(job.Passed(), ALL_SOCKETS) << job.Result();
            EXPECT_THAT(MarkedErases(job), ElementsAre(block));
            const NandPart& marked = job.Part(BAD_SOCKET);
            const NandPart& good = job.Part(0);
            // The marker block's last page lists each part's own bad blocks.
            const uint32_t pages = good.Geometry().pages_per_block - (id == 238 ? 1 : 0);
            for (uint32_t page = 0; page < pages; ++page) {
                EXPECT_TRUE(std::ranges::equal(marked.Page(block, page), good.Page(block, page)))
                    << "page " << page;
            }
        }
    }
}

} // namespace
