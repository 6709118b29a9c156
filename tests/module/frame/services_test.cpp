// LM_Phapi's pool, fail status, log, clock and callbacks; allocation tracking; bounded text.
#include "module/frame/LM_Phapi.h"
#include "module/frame/MallocInfo.h"
#include "module/frame/Text.h"
#include "platform/host/Heap.h"
#include "platform/host/Processor.h"
#include "tests/support/BareSite.h"
#include "tests/support/Errors.h"

using namespace testing;
using namespace AlgorithmTypes;

namespace {

class Services : public Test {
protected:
    static uint8_t* Take(size_t size, size_t alignment = 4)
    {
        return static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(size, alignment));
    }

    // Since the test began.
    std::string Console() const { return site.Console().substr(console_before); }

    BareSite site{{}, 0};
    // Declared after site, because its initialiser reads the site's console.
    const size_t console_before = site.Console().size();
};

TEST_F(Services, ThePoolIsAStackOfAlignedBuffers)
{
    // Even an empty request takes up four bytes, so the next buffer starts at 4. The 9 bytes at 8
    // end at 17, which rounds up to 20, and alignment to 8 moves the last buffer on to 24.
    uint8_t* const start = Take(0);
    EXPECT_EQ(Take(2) - start, 4);
    EXPECT_EQ(Take(9) - start, 8);
    EXPECT_EQ(Take(8, 8) - start, 24);

    LM_Phapi::AlignedBufFree(start); // frees the newest all the same
    // The buffer at 24 was released, not the one passed in, so the free space begins at 20 again.
    EXPECT_EQ(Take(1) - start, 20);

    // Four buffers are in use, so the last two releases find the pool empty and must do no harm.
    for (int release = 0; release < 6; ++release)
        LM_Phapi::AlignedBufFree(nullptr);
    EXPECT_EQ(Take(1), start);
}

TEST_F(Services, ThePoolRunsOutOfRoomOrOfEntries)
{
    // Fills the whole pool with a single buffer, so the next request fails for want of room.
    Take(14336);
    EXPECT_THAT(ErrorOf([] { Take(1); }),
                AllOf(IsError(31, "unable to alloc 1 bytes"), IsRaisedAt("LM_Phapi", 153)));
    LM_Phapi::AlignedBufFree(nullptr);

    // One byte each leaves plenty of room; it is the fifteenth entry that is refused, with a
    // message and line of its own.
    for (int buffer = 0; buffer < 14; ++buffer)
        Take(1);
    EXPECT_THAT(ErrorOf([] { Take(1); }),
                AllOf(IsError(31, "too many elements allocated"), IsRaisedAt("LM_Phapi", 136)));
}

TEST_F(Services, BeforeRegistrationErrorsGoToTheConsole)
{
    // Forgets the site's registration. With no firmware object to raise through, a failed request
    // prints its error and returns null; 14337 is one byte more than the pool holds.
    LM_Phapi::StartUp();
    EXPECT_EQ(Take(14337), nullptr);
    LM_Phapi::ExceptionThrow(32, 7, "somewhere", nullptr);
    EXPECT_EQ(Console(), "Error at LM_Phapi line 153: unable to alloc 14337 bytes\n"
                         "Error at somewhere line 7\n");
}

TEST_F(Services, EachSocketKeepsItsLastFailure)
{
    const auto status_of = [](int socket) {
        std::pair<DEV_OP_E, uint64_t> status;
        theLM_Phapi.SocketFailStatusGet(socket, status.first, status.second);
        return status;
    };
    // Mask 1001 marks sockets 0 and 3, and the next call overwrites socket 3 alone. The value
    // needs 33 bits, so a cut to 32 would show up as 0.
    theLM_Phapi.SocketFailStatusSet(ERASE, 0b1001, 0x100000000);
    theLM_Phapi.SocketFailStatusSet(VERIFY, 0b1000, 5);
    EXPECT_THAT(status_of(0), Pair(ERASE, 0x100000000u));
    EXPECT_THAT(status_of(1), Pair(NONE, 0u));
    EXPECT_THAT(status_of(3), Pair(VERIFY, 5u));
    EXPECT_THAT(ErrorOf([&] { status_of(-1); }),
                AllOf(IsError(32, "assert failed: nDUT>=0"), IsRaisedAt("LM_Phapi", 880)));
    EXPECT_THAT(
        ErrorOf([&] { status_of(4); }),
        AllOf(IsError(32, "assert failed: nDUT<MAX_SOCKET_NUM"), IsRaisedAt("LM_Phapi", 881)));

    theLM_Phapi.SocketFailStatusClear();
    EXPECT_THAT(status_of(3), Pair(NONE, 0u));
}

TEST_F(Services, TheEventLogGetsShortLinesWithoutTheirEnds)
{
    const std::string full(85, 'x');
    // Entries hold at most 85 characters, so 200 become 85, 85 and 30, and empty lines are
    // dropped. A carriage return splits the text only where there is no line feed: "a\rb\r" gives
    // two entries, while "a\rb\nc" keeps the one inside its first entry.
    const struct {
        std::string text;
        std::vector<std::string> entries;
    } cases[] = {
        {"x\n", {"x"}},
        {"\n\n", {}},
        {"a\r\n\r\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\rb\nc", {"a\rb", "c"}},
        {full + "\n", {full}},
        {std::string(200, 'x'), {full, full, std::string(30, 'x')}},
    };
    for (const auto& example : cases) {
        site.firmware.event_log.clear();
        Post2EvtLog(example.text.c_str());
        EXPECT_EQ(site.firmware.event_log, example.entries);
    }
}

TEST_F(Services, DebugMessagesAreCutToTheirBufferAndGoWhereTheJobSays)
{
    // The result is the full length, as with printf, although only 999 characters are printed.
    EXPECT_EQ(fc_printf("%s", std::string(1500, 'x').c_str()), 1500);
    EXPECT_EQ(Console(), std::string(999, 'x'));
    EXPECT_THAT(site.firmware.event_log, IsEmpty());

    site.firmware.settings["Debug Messages in Eventlog"] = 1;
    // The setting takes effect here, when Initialize reads it; from then on messages go to the
    // event log, one entry per line.
    theLM_Phapi.Initialize();
    fc_printf("block %d\npage %d\n", 1, 2);
    EXPECT_THAT(site.firmware.event_log, ElementsAre("block 1", "page 2"));
}

TEST_F(Services, TheClockGoesOnAcrossAWrapOfTheMicroseconds)
{
    // This is 296 microseconds short of 2^32. Adding 2296 passes the wrap by 2000, where a bare
    // 32-bit count would give 2 ms instead of 4294969.
    platform::host::processor.nanoseconds = uint64_t{4'294'967'000} * 1000;
    EXPECT_EQ(LM_Phapi::ClockMS(), 4'294'967u);
    platform::host::processor.nanoseconds += 2'296'000;
    EXPECT_EQ(LM_Phapi::ClockMS(), 4'294'969u);
}

// Callbacks outlive a load of the module, so this one runs in a process of its own.
using ServicesDeathTest = Services;

TEST_F(ServicesDeathTest, TenCallbacksRunAtInitialisation)
{
    // Static, so that the callback can count without a capture and still convert to a plain
    // function pointer.
    static int calls = 0;
    const auto initialise = [this] {
        // The null callback takes one of the ten places. Nine counting ones fit after it and the
        // last is refused, hence ten messages from the run but an exit code of 9.
        LM_Phapi::InitCallbackSet(nullptr);
        for (int callback = 0; callback < 10; ++callback)
            LM_Phapi::InitCallbackSet([] { ++calls; });
        theLM_Phapi.Initialize();
        // The death test matches the child's stderr and exit code, so the console text and the
        // count are handed over that way.
        std::fputs(Console().c_str(), stderr);
        std::_Exit(calls);
    };
    EXPECT_EXIT(
        initialise(), ExitedWithCode(9),
        "^LM_Phapi::InitCallbackSet: Max exceeded\n(LM_Phapi: InitializeCallBack_.\n){10}$");
}

TEST_F(Services, TrackedAllocationsAreListedInOrder)
{
    const auto pointer = [](uintptr_t address) { return reinterpret_cast<void*>(address); };
    AddMallocInfo(pointer(0xA0), 1, "first");
    AddMallocInfo(pointer(0xB0), 2, std::string(120, 'f').c_str());
    // The same address again, on purpose: removing 0xA0 once takes the older record and leaves
    // this one listed.
    AddMallocInfo(pointer(0xA0), 3, "third");
    {
        const platform::host::HeapRefusal short_heap; // the list is kept without the record
        AddMallocInfo(pointer(0xD0), 4, "fourth");
    }
    RemoveMallocInfo(pointer(0xA0));
    // Was never added, so removing it must change nothing.
    RemoveMallocInfo(pointer(0xC0));
    DumpMallocInfo();
    EXPECT_EQ(Console(), "DumpMallocInfo:\nMALLOC: p=0xB0, " + std::string(99, 'f') +
                             " line 2\nMALLOC: p=0xA0, third line 3\n");

    // The list is shared by the whole program, so the two remaining records are taken out again.
    RemoveMallocInfo(pointer(0xA0));
    RemoveMallocInfo(pointer(0xB0));
}

TEST(BoundedText, WhatDoesNotFitIsCutOff)
{
    Text text("%s", std::string(250, 'a').c_str());
    // Five of the seven digits fit after the 250 letters, which fills the text to its capacity of
    // 255; the next Append then adds nothing.
    text.Append("%d", 1234567);
    text.Append("more");
    EXPECT_EQ(text.c_str(), std::string(250, 'a') + "12345");
    EXPECT_EQ(text.size(), Text::CAPACITY);
}

} // namespace
