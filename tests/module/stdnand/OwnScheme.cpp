/*
 * Registers one scheme, whose class the running test chooses, and helps tests with short heaps,
 * page contents and bus traces. It registers once, at program start; UseOwnScheme then swaps the
 * constructor that Query hands out, so it must come before the module asks.
 */
#include "tests/module/stdnand/OwnScheme.h"

#include "module/frame/Text.h"
#include "platform/host/Heap.h"

namespace {

constexpr int OWN_SCHEME_ID = 9000;

BadBlockMgr::ConstructFunction construct_own = nullptr;

bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer)
{
    return AnswerSchemeQuery(question, answer, OWN_SCHEME_ID, "Own", "OwnScheme", construct_own);
}

[[maybe_unused]] const int registered = BadBlockMgr::AddBBScheme(Query);

} // namespace

void UseOwnScheme(TestSite& site, BadBlockMgr::ConstructFunction construct)
{
    construct_own = construct;
    site.firmware.settings[SCHEME_SETTING] = OWN_SCHEME_ID;
}

std::optional<ProgException> ErrorOnAShortHeap(TestSite& site, const std::function<void()>& step)
{
    const platform::host::HeapRefusal refusal;
    // The count is read before the power-down, so it covers the step alone, though `refusal` lives
    // on until the return.
    const std::optional<ProgException> error = ErrorOf(step);
    EXPECT_EQ(refusal.Refused(), 1u);
    site.PowerDown();
    return error;
}

void Poke(TestSite& site, uint32_t socket, site::PageAddress at, uint32_t byte, uint8_t value)
{
    PageBytes page = site.PageOf(socket, at.block, at.page);
    page.at(byte) = value;
    site.Part(socket).LoadPage(at.block, at.page, page);
}

void Soil(TestSite& site)
{
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        for (uint32_t block = 0; block < site.device.blocks; ++block)
            Poke(site, socket, {block, 2}, 7);
    }
}

std::string Heard(const site::NandPart& part)
{
    // Data cycles are left out, so 80, its address and 10 stand side by side even when a page of
    // data lay between them.
    std::string heard;
    for (const site::BusCycle& cycle : part.Records().cycles) {
        if (cycle.kind == site::BusCycle::Command)
            heard += Text("%02X ", cycle.value);
        else if (cycle.kind == site::BusCycle::Address)
            heard += Text("@%02X ", cycle.value);
    }
    return heard;
}
