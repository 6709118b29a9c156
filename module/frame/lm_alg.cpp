#include "module/frame/lm_alg.h"

#include "module/frame/LM_Phapi.h"
#include "module/include/ModuleEntry.h"
#include "platform/console.h"

#include <utility>

using platform::Signal;

namespace {

void AnswerCreateRequest(KQAlgorithm* algorithm)
{
    static constexpr platform::SignalNumber ONLY_CREATE[] = {1, SIGNAL_CREATE};

    Signal* request = platform::receive(ONLY_CREATE);
    dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
    algorithm->ProgApiPtrSet(static_cast<CreateRequest*>(request)->api);

    Signal* reply = platform::alloc(sizeof(CreateReply), SIGNAL_CREATE);
    static_cast<CreateReply*>(reply)->algorithm = algorithm;
    platform::send(&reply, platform::sender(&request));
    dbgprintf("LmAlgInit():  Sent ptr to KQAlgorithm.\n");
    platform::free_buf(&request);
}

[[noreturn]] void AnswerDestroyRequests(KQAlgorithm* algorithm)
{
    static constexpr platform::SignalNumber ANY_SIGNAL[] = {0};

    for (;;) {
        Signal* request = platform::receive(ANY_SIGNAL);
        if (request->number == SIGNAL_DESTROY) {
            KQAlgorithm::AlgorithmDestruct(std::exchange(algorithm, nullptr));
            Signal* reply = platform::alloc(sizeof(Signal), SIGNAL_DESTROY);
            platform::send(&reply, platform::sender(&request));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        platform::free_buf(&request);
    }
}

} // namespace

void LmAlgInit(KQAlgorithm* (*create)())
{
    LM_Phapi::StartUp();

    KQAlgorithm* const algorithm = create();
    if (algorithm != nullptr)
        AnswerCreateRequest(algorithm);
    else
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    AnswerDestroyRequests(algorithm);
}
