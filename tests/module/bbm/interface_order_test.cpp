// The scheme interface keeps the order of its table. A scheme or an algorithm built apart from this
// module against the interface finds each operation by its place, so none may move, even to a
// tidier place.
#include "module/bbm/BadBlockMgr.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// Where a virtual operation stands in its class's table. In the C++ ABI of both processors a
// pointer to a virtual member holds 1 + the operation's offset in the table.
template <typename Member>
ptrdiff_t SlotOf(Member member)
{
    struct {
        ptrdiff_t pointer;
        ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(member) == sizeof(raw));
    std::memcpy(&raw, &member, sizeof(raw));
    EXPECT_EQ(raw.pointer % static_cast<ptrdiff_t>(sizeof(void*)), 1) << "not a virtual operation";
    return (raw.pointer - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

// The first operation that a scheme adds comes after the whole interface.
class WithOneMore : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    void BlockNumTranslate(uint32_t, uint32_t[MAX_SOCKET_NUM]) override {}
    uint32_t NumBlocksProgGet() override { return 0; }
    uint32_t NumBlocksReadGet() override { return 0; }
    virtual void OneMore() {}
};

TEST(SchemeInterface, KeepsTheOrderOfItsTable)
{
    using B = BadBlockMgr;
    const ptrdiff_t slots[] = {
        SlotOf(&B::Initialize),
        SlotOf(static_cast<void (B::*)(uint32_t, uint32_t[MAX_SOCKET_NUM])>(&B::BlockNumTranslate)),
        SlotOf(&B::NumBlocksProgGet),
        SlotOf(&B::NumBlocksReadGet),
        SlotOf(&B::NumWordsProgPerPageGet),
        SlotOf(&B::NumWordsReadPerPageGet),
        SlotOf(&B::PageDataGet),
        SlotOf(&B::PageDataGetRead),
        SlotOf(&B::ReportBadBlock),
        SlotOf(&B::ReportBackBadBlock),
        SlotOf(&B::NewDevicesNotify),
        SlotOf(&B::BadBlocksReadNotify),
        SlotOf(&B::NewImageDataNotify),
        SlotOf(&B::GetBadBlockMarkOffset),
        SlotOf(&B::PostBadBlockInfo),
        SlotOf(&B::GetBlocksToMarkBad),
        SlotOf(&B::CleanUpGetBlocksToMarkBad),
        SlotOf(&B::FillBadBlocksWithZeros),
        SlotOf(&B::EraseBadBlockBeforeFillWithZeros),
        SlotOf(&B::HasSpecialBBmark),
        SlotOf(&B::GetSpecialBBmark),
        SlotOf(&B::ResetVariantBeforeBBScan),
        SlotOf(&B::GetNumBlocksPreProg),
        SlotOf(&B::GetPreProgBlock),
        SlotOf(&B::BlockNumTranslate_Skip),
        SlotOf(&B::BBMgr_SwapEndian),
        SlotOf(&B::BBMDisturbBlankCheck),
        SlotOf(&B::BBTable_Flexmemcpy),
        SlotOf(&B::BB_QueryStyle),
        SlotOf(&B::BB_InitialHandleBBMark),
        SlotOf(&B::BB_MarkQueryPage),
        SlotOf(&B::BB_MarkAnalyzePageResult),
        SlotOf(&B::BB_MarkGetNumPages),
        SlotOf(&B::BB_TableQueryPage),
        SlotOf(&B::BB_TableAnalyzeResult),
        SlotOf(&B::BB_TableGetNumPages),
        SlotOf(&B::BB_GetBadBlockInfo),
        SlotOf(&B::GetPIValue),
        SlotOf(&B::QueryExpOnChipECCState),
        SlotOf(&B::NeedBBMStyleErase),
        SlotOf(&B::ErrorBitsAllowedPerPage),
        SlotOf(&B::ErrorBitsAllowedPerSector),
        SlotOf(&B::TotallyErrorBitsAllowedInBlock),
    };
    for (ptrdiff_t slot = 0; slot < std::ssize(slots); ++slot)
        EXPECT_EQ(slots[slot], slot) << "operation " << slot + 1 << " has moved";

    // The destructor is the last operation; the ABI gives it two entries.
    EXPECT_EQ(SlotOf(&WithOneMore::OneMore), std::ssize(slots) + 2);
}

} // namespace
