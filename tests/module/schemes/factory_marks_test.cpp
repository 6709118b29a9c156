// A factory mark that is erased is lost for good: the part's next programming takes the block for
// a good one. The erase that goes by the scheme's blocks must spare them as the whole-device one
// does, and a block that a scheme writes whatever its mark says is erased only by the program.
#include "tests/module/schemes/SchemeJob.h"

#include <algorithm>

using namespace site;
using namespace testing;

namespace {

constexpr uint32_t BAD_SOCKET = 1;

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
    const SchemeRow row = RowOf(206)
                              .InEraseStyle(true)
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

// The rows of the schemes that write a block of their own whatever its mark says.
std::vector<SchemeRow> RowsWithOwnBlock()
{
    std::vector<SchemeRow> rows = AllRows();
    std::erase_if(rows, [](const SchemeRow& row) { return !row.OwnBlock(); });
    return rows;
}

TEST(FactoryMarks, AnEraseOnlyJobLeavesTheSchemesOwnBlockMarked)
{
    ASSERT_THAT(RowsWithOwnBlock(), SizeIs(2));
    for (const SchemeRow& row : RowsWithOwnBlock()) {
        SCOPED_TRACE("scheme " + LabelOf(row));
        const uint32_t block = *row.OwnBlock();
        const SchemeJob job(row.WithBadBlocks({{}, {block}}), {Operation::Erase});
        EXPECT_EQ(job.Passed(), ALL_SOCKETS) << job.Result();
        EXPECT_THAT(MarkedErases(job), IsEmpty());
        EXPECT_TRUE(KeepsItsMark(job.Part(BAD_SOCKET), block));
    }
}

// Such a job writes the block as it did when the erase took it: erased, then the scheme's pages, as
// on a part where the block is good. The blank check between leaves it out where it is still
// marked, and the fill of bad blocks with zeros leaves it to the scheme.
TEST(FactoryMarks, AJobThatProgramsStillErasesTheSchemesOwnBlockFirst)
{
    for (const SchemeRow& own : RowsWithOwnBlock()) {
        for (const int fill : {0, 1}) {
            const uint32_t block = *own.OwnBlock();
            const SchemeRow row =
                own.With({{"Check BB Marker In DataFile", 0}, {"Fill bad block with zero", fill}})
                    .WithBadBlocks({{}, {block}});
            for (const Engine engine : {Engine::Cpu, Engine::Sequencer}) {
                SCOPED_TRACE("scheme " + LabelOf(row) + " on " + PrintToString(engine) +
                             (fill ? ", filling bad blocks" : ""));
                const SchemeJob job(row, DEFAULT_OPERATIONS, engine);
                EXPECT_EQ(job.Passed(), ALL_SOCKETS) << job.Result();
                EXPECT_THAT(MarkedErases(job), ElementsAre(block));
                const NandPart& marked = job.Part(BAD_SOCKET);
                const NandPart& good = job.Part(0);
                // The marker block's last page lists each part's own bad blocks.
                const uint32_t pages = good.Geometry().pages_per_block - (row.id == 238 ? 1 : 0);
                for (uint32_t page = 0; page < pages; ++page) {
                    EXPECT_TRUE(
                        std::ranges::equal(marked.Page(block, page), good.Page(block, page)))
                        << "page " << page;
                }
            }
        }
    }
}

// Whatever refuses a page of the scheme's own block does so before the program erases the block:
// the job ends with the module's error, and the part that has it factory-bad keeps its mark. The
// image here has ten blocks, and the mark check is on unless the case says otherwise.
TEST(FactoryMarks, APageOfTheSchemesOwnBlockIsRefusedWhileTheBlockKeepsItsMark)
{
    const auto marked_image_page = [](SchemeSite& site) {
        site.image->Put(0, 1, site.device.main_bytes, std::vector<uint8_t>(1, 0x00));
    };
    const struct {
        const char* name;
        uint32_t id;
        std::vector<Engine> engines;
        Settings settings;
        std::function<void(SchemeSite&)> image;
        ErrorMatcher error;
    } CASES[] = {
        {"238's marker pages carry a bad-block mark, which the image's check refuses",
         238,
         {Engine::Cpu, Engine::Sequencer},
         {{"Check BB Marker In DataFile", 1}},
         nullptr,
         IsError(553, HasSubstr("m_DataWidth = 8"))},
        {"the stream cannot carry 238's marker pages, which are no pages of the image",
         238,
         {Engine::Stream},
         {},
         nullptr,
         IsError(553, "buf_p != data_pp[0]")},
        {"the image marks page 1 of 254's block 0 bad",
         254,
         {Engine::Cpu, Engine::Sequencer},
         {},
         marked_image_page,
         IsError(553, HasSubstr("m_DataWidth = 8"))},
    };
    for (const auto& given : CASES) {
        const SchemeRow own = RowOf(given.id);
        const uint32_t block = *own.OwnBlock();
        const SchemeRow row = own.With(given.settings).WithBadBlocks({{}, {block}});
        for (const Engine engine : given.engines) {
            SCOPED_TRACE(std::string(given.name) + ", " + PrintToString(engine));
            SchemeSite site(row, engine);
            site.image->Fill({0, 9});
            if (given.image)
                given.image(site);
            site.RunJob();
            EXPECT_THAT(site.Error(), given.error);
            EXPECT_THAT(MarkedErases(site), IsEmpty());
            EXPECT_TRUE(KeepsItsMark(site.Part(BAD_SOCKET), block));
            EXPECT_THAT(MisuseLines(UnexpectedMisuses(site, row)), IsEmpty());
        }
    }
}

} // namespace
