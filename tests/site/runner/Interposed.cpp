/*
 * Defines C library functions under their own names, so that the program's calls to them arrive
 * here first. Each wrapper shows its call to the one hook of the process, which Hooked sets and
 * clears. An errno from the hook makes the call fail at once; with 0, or no hook, the call goes on
 * to the library's own function, looked up by name.
 */
#include "tests/site/runner/Interposed.h"

#include <cerrno>
#include <cstdarg>
#include <utility>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace interposed {
namespace {

// Made at its first use, so a wrapped call during static initialisation finds a constructed, empty
// hook.
Hook& TheHook()
{
    static Hook hook;
    return hook;
}

// Without this flag a hook that calls fstat itself would be called again without end. It is per
// thread, so other threads' calls are still shown meanwhile.
thread_local bool in_hook = false;

// The errno that the hook answers for the call, or 0.
int Answer(Call call, int descriptor)
{
    if (in_hook || !TheHook())
        return 0;
    in_hook = true;
    const int error = TheHook()(call, descriptor);
    in_hook = false;
    return error;
}

template <typename Function>
Function* Real(const char* name)
{
    // RTLD_NEXT searches the objects after this one, so the lookup does not find the wrapper
    // itself. The answer is null where there is no such function.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

template <typename Function, typename... Arguments>
auto Made(Call call, int descriptor, Function* real, Arguments... arguments)
{
    if (const int error = Answer(call, descriptor)) {
        // Set after the hook has returned, since the hook's own calls may change errno.
        errno = error;
        return decltype(real(arguments...)){-1};
    }
    return real(arguments...);
}

// fcntl's third argument is an int or a pointer, which the ABIs pass alike in a word.
int Fcntl(const char* name, int descriptor, int command, va_list arguments)
{
    static const auto real_fcntl = Real<int(int, int, void*)>("fcntl");
    static const auto real_fcntl64 = Real<int(int, int, void*)>("fcntl64");
    void* argument = va_arg(arguments, void*);
    // name[5] is '6' in "fcntl64" and the closing zero in "fcntl". A library without fcntl64 gets
    // the call through fcntl.
    const auto real = name[5] == '6' && real_fcntl64 != nullptr ? real_fcntl64 : real_fcntl;
    return Made(Call::FCNTL, descriptor, real, descriptor, command, argument);
}

} // namespace

Hooked::Hooked(Hook hook) { TheHook() = std::move(hook); }
// Leaves no hook at all, not an earlier one, so two Hooked objects must not overlap.
Hooked::~Hooked() { TheHook() = nullptr; }

} // namespace interposed

using interposed::Call;
using interposed::Made;
using interposed::Real;

extern "C" {

int fstat(int descriptor, struct stat* status)
{
    static const auto real = Real<int(int, struct stat*)>("fstat");
    return Made(Call::FSTAT, descriptor, real, descriptor, status);
}

int fstat64(int descriptor, struct stat64* status)
{
    static const auto real = Real<int(int, struct stat64*)>("fstat64");
    return Made(Call::FSTAT, descriptor, real, descriptor, status);
}

int statx(int folder, const char* path, int flags, unsigned mask, struct statx* status)
{
    static const auto real = Real<int(int, const char*, int, unsigned, struct statx*)>("statx");
    return Made(Call::STATX, folder, real, folder, path, flags, mask, status);
}

int fcntl(int descriptor, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    const int answer = interposed::Fcntl("fcntl", descriptor, command, arguments);
    va_end(arguments);
    return answer;
}

int fcntl64(int descriptor, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    const int answer = interposed::Fcntl("fcntl64", descriptor, command, arguments);
    va_end(arguments);
    return answer;
}

int flock(int descriptor, int operation)
{
    static const auto real = Real<int(int, int)>("flock");
    return Made(Call::FLOCK, descriptor, real, descriptor, operation);
}

// The end of a listing and an error are both no entry; errno tells them apart.
dirent64* readdir64(DIR* listing)
{
    // Made does not serve here, as its -1 is no answer for a pointer.
    static const auto real = Real<dirent64*(DIR*)>("readdir64");
    if (const int error = interposed::Answer(Call::READDIR, dirfd(listing))) {
        errno = error;
        return nullptr;
    }
    return real(listing);
}

} // extern "C"
