// The examples of docs/writing-a-scheme.md: they are built and run here, and the guide shows them
// as these files have them.
#include "module/bbm/BBMgr_Skip.h"
#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace testing;

namespace {

// Skips bad blocks, but keeps image block 0 in device block 0 even when it is marked bad: the boot
// ROM knows no other place to look. The erase follows the blocks, or block 0 would stay unerased.
class BBMgr_KeepsBlock0 final : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        if (block == BOOT_BLOCK)
            std::fill_n(phys, MAX_SOCKET_NUM, BOOT_BLOCK);
        else
            BlockNumTranslate_Skip(block, phys, BOOT_BLOCK + 1);
    }
    bool BadBlocksReadNotify() override { return ApplyBaseRules(Block0::MayBeBad); }
    int NeedBBMStyleErase() override { return 1; }

private:
    static constexpr uint32_t BOOT_BLOCK = 0;
};

TEST(Example, ListsTheBadBlocksInBlockZero)
{
    const SchemeJob job(RowOf(900).WithBadBlocks({{}, {1, 300}}));
    EXPECT_EQ(job.Passed(), ALL_SOCKETS);
    EXPECT_EQ(job.Placement(1), "0:0 2:1 3:2 4:3"); // device block:image block
    EXPECT_EQ(job.At(1, /*block*/ 0, /*page*/ 63).Hex(0, 6), "01 00 2C 01 FF FF");
}

TEST(Example, RefusesALimitThatTheListCannotHold)
{
    EXPECT_THAT(InitializeError(RowOf(900).With({{"Example limit", 1025}})),
                IsError(553, "Example limit is over range!"));
    EXPECT_EQ(InitializeError(RowOf(900).With({{"Example limit", 1024}})), std::nullopt);
    EXPECT_THAT(InitializeError(RowOf(900).Without("Example limit")),
                IsError(553, "Missing parameter: Example limit"));
}

TEST(Example, KeepsBlock0WhereItIsAndCountsTheOthersFromBlock1)
{
    BareScheme bare;
    bare.Build<BBMgr_KeepsBlock0>();
    EXPECT_FALSE(bare.Scan({{{}, {0, 2}}}));
    EXPECT_EQ(bare.FailedSockets(), 0);
    EXPECT_EQ(bare.Translate(0), (SocketBlocks{0, 0, 0, 0}));
    EXPECT_EQ(bare.Translate(1), (SocketBlocks{1, 1, 1, 1}));
    EXPECT_EQ(bare.Translate(2), (SocketBlocks{2, 3, 2, 2}));
}

std::string Contents(const std::string& path)
{
    std::ifstream file(std::string(SOURCE_ROOT) + "/" + path);
    EXPECT_TRUE(file.is_open()) << path;
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(WritingAScheme, ShowsOnlyCodeThatIsBuiltAndRunHere)
{
    const std::string guide = Contents("docs/writing-a-scheme.md");
    std::string code;
    for (const char* file : {"BBMgr_Example.cpp", "example_rows.cpp", "example_test.cpp"})
        code += Contents(std::string("tests/module/schemes/example/") + file);

    constexpr std::string_view OPENING = "```cpp\n";
    int shown = 0;
    for (size_t at = guide.find(OPENING); at != std::string::npos; at = guide.find(OPENING, at)) {
        at += OPENING.size();
        const size_t end = guide.find("```", at);
        ASSERT_NE(end, std::string::npos) << "an open block";
        EXPECT_THAT(code, HasSubstr(guide.substr(at, end - at)));
        ++shown;
    }
    EXPECT_GE(shown, 4);
}

} // namespace
