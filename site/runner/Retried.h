// A system call that a signal may cut short.
#pragma once

#include <cerrno>

namespace site {

// Makes a system call again for as long as a signal cuts it short (EINTR), as a file system that
// honours interrupts answers then, a FUSE daemon's or NFS: even a rename or a link, which may have
// taken effect all the same, so that where `happened` finds that it did, it is not made again and
// answers 0. Answers what the call last answered, with its errno.
template <typename Call, typename Happened>
auto Retried(const Call& call, const Happened& happened)
{
    for (;;) {
        const auto answer = call();
        if (answer != -1 || errno != EINTR)
            return answer;
        if (happened())
            return decltype(answer){0};
    }
}

template <typename Call>
auto Retried(const Call& call)
{
    return Retried(call, [] { return false; });
}

} // namespace site
