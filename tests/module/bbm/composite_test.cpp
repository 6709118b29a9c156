// FlashFX behind another scheme, here one of the base schemes.
#include "module/bbm/FlashFXComposite.h"
#include "tests/support/BareScheme.h"
#include "tests/support/Errors.h"
#include "tests/support/StoredPage.h"

namespace {

using namespace testing;

// Blocks below the start of the FlashFX area go to the front scheme, the rest to FlashFX. SetUp
// must run before the first translation, because m_start is 0 until then and every block would go
// to FlashFX.
class Composite : public FlashFXComposite {
public:
    using FlashFXComposite::FlashFXComposite;
    using FlashFXComposite::Layout;

    void SetUp(const Layout& layout)
    {
        m_start = layout.fx_start;
        BuildParts(layout);
        InitializeFront("front not built");
        InitializeFlashFX();
        SelectMapBlocks();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        // Both sides take the block number of the whole device; it is not reduced by m_start here.
        if (block < m_start)
            Front().BlockNumTranslate(block, phys);
        else
            TranslateInFlashFX(block, phys);
    }

    using FlashFXComposite::Front;

private:
    uint32_t m_start = 0;
};

constexpr Composite::Layout LAST_1024 = {
    .front_id = 1, .front_bad_blocks_end = 3072, .fx_start = 3072};

class Composites : public Test {
protected:
    BareScheme bare{TestDevice::FullSize()};
    Composite& composite = bare.Build<Composite>();
};

// FlashFX keeps 24 of its 1024 blocks, and hands them out from the top.
TEST_F(Composites, ShiftFlashFXsBlocksBothWays)
{
    // The last area starts at 3072 and has 1000 usable blocks, so its map blocks are 3072 + 1000 =
    // 4072 and 4073, and programming ends at 4074.
    bare.firmware.Select(site::Selection({{0, 3}}));
    composite.SetUp(LAST_1024);
    EXPECT_EQ(composite.NumBlocksProgGet(), 4074u);
    EXPECT_EQ(bare.Selected(), "0-3 1000-1001 4072-4073");

    bare.Scan({{{}, {3081}, {}, {50}}});
    // The second scan replaces the first: 3081 was bad on socket 1 before, yet it translates to
    // itself below. The front list ends at 3072, so 3080 is never listed there.
    EXPECT_FALSE(bare.Scan({{{3080}, {100}, {3080}, {}}}));
    EXPECT_EQ(bare.Translate(100), (SocketBlocks{100, 101, 100, 100}));
    EXPECT_THAT(bare.Translate(3080), ElementsAre(Ge(4072u), 3080, Ge(4072u), 3080));
    EXPECT_EQ(bare.Translate(3081), (SocketBlocks{3081, 3081, 3081, 3081}));
    EXPECT_FALSE(composite.Front().IsListedBad(0, 3080));
}

TEST_F(Composites, LeaveTheTopReserveToTheFrontScheme)
{
    // The area is 3067 to 4090, since 4096 - 5 = 4091. The front list runs to 4096 and so holds
    // both bad blocks.
    composite.SetUp(
        {.front_id = 1, .front_bad_blocks_end = 4096, .fx_start = 3067, .top_reserve = 5});
    bare.Scan({{{3080, 4091}, {}, {}, {}}});
    EXPECT_EQ(composite.Front().BadBlocks(0).size(), 2u);
    EXPECT_EQ(composite.NumBlocksProgGet(), 3067u + 1002);
    EXPECT_THAT(bare.Translate(3067 + 1001), Each(AllOf(Ge(4067u), Lt(4091u))));
}

// Block 4071, just below the map blocks, must come through unchanged.
TEST_F(Composites, MarkOnlyPageZeroOfTheMapBlocks)
{
    composite.SetUp({.front_id = 0, .fx_start = 3072});
    bare.image->Fill({4071, 4073});
    bare.Scan();
    EXPECT_THAT(bare.PagesFor(4071, 0), Each(bare.image->Page(4071, 0)));
    for (const uint32_t block : {4072, 4073}) {
        EXPECT_THAT(bare.PagesFor(block, 1), Each(bare.image->Page(block, 1)));
        for (const PageBytes& page : bare.PagesFor(block, 0))
            EXPECT_EQ(StoredPage(page).Hex(2048, 8), "FF FF 8A 0C 13 0F BB BB");
    }
}

TEST_F(Composites, RefuseALayoutThatCannotBe)
{
    const auto error_of = [&](const Composite::Layout& layout) {
        return ErrorOf([&] { composite.SetUp(layout); });
    };
    const auto too_large = IsError(553, "FlashFX area exceeds device size.");
    EXPECT_THAT(error_of({.fx_start = 4096}), too_large);
    // In 32 bits 6 + 0xFFFFFFFF wraps to 5, which a check of the plain sum would accept.
    EXPECT_THAT(error_of({.fx_start = 6, .top_reserve = 0xFFFFFFFF}), too_large);
    EXPECT_THAT(error_of({.front_id = 0x999}), IsError(553, "Unsupported  ID=0x999"));
}

} // namespace
