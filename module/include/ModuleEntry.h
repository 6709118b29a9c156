// How the firmware obtains the algorithm object from a loaded module, and gives it back.
#pragma once

#include "module/include/KQAlgorithm.h"
#include "platform/kernel.h"

// A request and its reply carry the same number. The destroy signals carry nothing else.
constexpr platform::SignalNumber SIGNAL_CREATE = 3;
constexpr platform::SignalNumber SIGNAL_DESTROY = 4;

struct CreateRequest : platform::Signal {
    ProgAPI* api;
};

struct CreateReply : platform::Signal {
    KQAlgorithm* algorithm;
};

static_assert(sizeof(void*) != 4 || (sizeof(CreateRequest) == 8 && sizeof(CreateReply) == 8));

extern "C" {
// The module's one process.
void lm_alg_main();
extern const platform::ProcessDescription lm_process_table[1];
}
