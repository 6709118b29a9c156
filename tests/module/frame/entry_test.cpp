// The create and destroy exchange, on the stand-in kernel.
#include "module/frame/LM_Phapi.h"
#include "module/frame/lm_alg.h"
#include "module/include/FlashAlg64.h"
#include "module/include/ModuleEntry.h"
#include "platform/host/Console.h"
#include "platform/host/LoadModule.h"

#include <gmock/gmock.h>

using namespace platform;
using host::LoadModule;
using testing::HasSubstr;

namespace {

// Counts the PoolAlgorithm objects that exist. Nothing resets it between tests, so a test that
// builds one has to see it destroyed.
int live_algorithms = 0;

// Lives in the pool like the real algorithm, but asks nothing of the firmware.
class PoolAlgorithm final : public FlashAlg64 {
public:
    PoolAlgorithm() : FlashAlg64(nullptr, nullptr, nullptr)
    {
        // The flag is added to the type that the base stored, and tells the destroying side that
        // the storage belongs to the pool. AlgoTypeGet masks it off again, so the firmware's side
        // sees plain type 5.
        m_AlgoType |= AlgorithmTypes::ALGO_TYPE_IN_POOL;
        ++live_algorithms;
    }
    ~PoolAlgorithm() override { --live_algorithms; }

    uint32_t AlgoTypeGet() override { return m_AlgoType & AlgorithmTypes::ALGO_TYPE_MASK; }

    static KQAlgorithm* Create()
    {
        // Placement new in a pool buffer: the object must be ended by its destructor and the
        // buffer given back to the pool, never passed to delete.
        return new (LM_Phapi::AlignedBufGet(sizeof(PoolAlgorithm), alignof(PoolAlgorithm)))
            PoolAlgorithm;
    }
};

class ModuleEntry : public testing::Test {
protected:
    // Sends a signal to the entry process and answers the reply, if one comes.
    static Signal* Ask(SignalNumber number, ProcessId to = LoadModule::ENTRY_PROCESS)
    {
        // A selection list that begins with a count of zero accepts any signal.
        static constexpr SignalNumber ANY[] = {0};
        Signal* request = alloc(sizeof(CreateRequest), number);
        send(&request, to);
        // Null means that no reply came, which the tests use to recognise a request that was
        // ignored or left waiting.
        return receive(ANY);
    }

    // Returns void because a fatal gtest assertion can only be used in such a function; a failure
    // leaves this helper, not the test that called it.
    static void ExpectDestroyAnswered()
    {
        Signal* reply = Ask(SIGNAL_DESTROY);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->number, 4u);
        EXPECT_EQ(host::SignalSize(reply), 4u);
    }

    // Declared before the listener that appends to it, so that it exists for as long as text can
    // arrive.
    std::string console;
    host::ConsoleListener listener{[this](std::string_view text) { console += text; }};
};

TEST_F(ModuleEntry, HandsOverOneObjectAndDestroysItOnce)
{
    const LoadModule module([] { LmAlgInit(PoolAlgorithm::Create); });

    Signal* reply = Ask(SIGNAL_CREATE);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->number, 3u);
    EXPECT_EQ(sender(&reply), LoadModule::ENTRY_PROCESS);
    EXPECT_EQ(static_cast<CreateReply*>(reply)->algorithm->AlgoTypeGet(), 5u);

    EXPECT_EQ(Ask(SIGNAL_CREATE), nullptr);
    EXPECT_THAT(console, HasSubstr("LmAlgInit(): Received unknown signal\n"));
    EXPECT_EQ(live_algorithms, 1);

    // The second request finds nothing left to destroy but is answered all the same. The count
    // staying at 0 rather than -1 shows that the destructor ran once.
    for (int request = 0; request < 2; ++request) {
        ExpectDestroyAnswered();
        EXPECT_EQ(live_algorithms, 0);
        EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 0u);
    }
}

TEST_F(ModuleEntry, OtherSignalsWaitUntilTheCreateRequestIsServed)
{
    const LoadModule module([] { LmAlgInit(PoolAlgorithm::Create); });

    // The object exists before any create request arrives. The destroy request stays queued, and
    // is served straight after the create request below, which is why the count has dropped to 0
    // by then.
    EXPECT_EQ(Ask(SIGNAL_DESTROY), nullptr);
    EXPECT_EQ(live_algorithms, 1);

    EXPECT_EQ(Ask(SIGNAL_CREATE)->number, SIGNAL_CREATE);
    EXPECT_EQ(live_algorithms, 0);
}

TEST_F(ModuleEntry, AFailedBuildAnswersOnlyDestroyRequests)
{
    const LoadModule module([] { LmAlgInit([]() -> KQAlgorithm* { return nullptr; }); });

    // With no object to hand over, a create request is treated like any unknown signal.
    EXPECT_EQ(Ask(SIGNAL_CREATE), nullptr);
    EXPECT_EQ(console, "LmAlgInit():  Unable to create algorithm.\n"
                       "LmAlgInit(): Received unknown signal\n");
    ExpectDestroyAnswered();
}

TEST_F(ModuleEntry, Signal252EndsTheModule)
{
    const LoadModule module([] { LmAlgInit([]() -> KQAlgorithm* { return nullptr; }); });

    // The neighbouring number shows that 252 alone ends the module. Both go to the main process,
    // not to the entry process that serves create and destroy.
    Ask(251, LoadModule::MAIN_PROCESS);
    EXPECT_TRUE(module.Running());
    Ask(252, LoadModule::MAIN_PROCESS);
    EXPECT_FALSE(module.Running());
    EXPECT_EQ(Ask(SIGNAL_DESTROY), nullptr);
}

} // namespace
