// Calls of the C library that a test answers first, as a file system that honours interrupts or a
// hostile user would: each call by one of these names, made while a hook is set, is shown to it
// before it is made.
#pragma once

#include <functional>

namespace interposed {

enum class Call { FSTAT, STATX, FCNTL, FLOCK, READDIR };

// Answers an errno, which the call then answers with -1 (or no entry) without being made, or 0 to
// let it be made. The hook's own calls are not shown to it.
using Hook = std::function<int(Call, int descriptor)>;

// Sets the hook for as long as it lives, in every thread.
class Hooked {
public:
    explicit Hooked(Hook hook);
    ~Hooked();
    Hooked(const Hooked&) = delete;
    Hooked& operator=(const Hooked&) = delete;
};

} // namespace interposed
