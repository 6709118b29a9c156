// The calls of a job's files as a file system that honours interrupts answers them, or as a user
// who swaps a file under a name answers them: the C library's calls by these names, made while a
// hook is set, are shown to it first. Programs are static in the cross build, where the C
// library's own calls cannot be reached so, and these cases run on the host alone.
#include "tests/site/runner/RunnerTest.h"

#include <cerrno>
#include <cstdarg>
#include <utility>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace interposed {

enum class Call { FSTAT, STATX, FCNTL, FLOCK, READDIR, OPEN };

// Answers an errno, which the call then answers with -1 (or no entry) without being made, or 0 to
// let it be made. The hook's own calls are not shown to it. An open is shown only where it opens
// a descriptor's entry in /proc/self/fd, with that descriptor.
using Hook = std::function<int(Call, int descriptor)>;

namespace {

Hook& TheHook()
{
    static Hook hook;
    return hook;
}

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
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

template <typename Function, typename... Arguments>
auto Made(Call call, int descriptor, Function* real, Arguments... arguments)
{
    if (const int error = Answer(call, descriptor)) {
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
    const auto real = name[5] == '6' && real_fcntl64 != nullptr ? real_fcntl64 : real_fcntl;
    return Made(Call::FCNTL, descriptor, real, descriptor, command, argument);
}

// The open of a path, shown to the hook where the path is a descriptor's entry in /proc/self/fd.
int Open(const char* name, const char* path, int flags, va_list arguments)
{
    static const auto real_open = Real<int(const char*, int, mode_t)>("open");
    static const auto real_open64 = Real<int(const char*, int, mode_t)>("open64");
    // As the C library reads it: only a call that may make a file passes a mode.
    const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    const mode_t mode = makes ? va_arg(arguments, mode_t) : 0;
    const auto real = name[4] == '6' && real_open64 != nullptr ? real_open64 : real_open;
    const std::string_view entries = "/proc/self/fd/";
    if (std::string_view(path).substr(0, entries.size()) != entries)
        return real(path, flags, mode);
    return Made(Call::OPEN, std::atoi(path + entries.size()), real, path, flags, mode);
}

// Sets the hook for as long as it lives, in every thread.
class Hooked {
public:
    explicit Hooked(Hook hook) { TheHook() = std::move(hook); }
    ~Hooked() { TheHook() = nullptr; }
    Hooked(const Hooked&) = delete;
    Hooked& operator=(const Hooked&) = delete;
};

} // namespace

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

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int answer = interposed::Open("open", path, flags, arguments);
    va_end(arguments);
    return answer;
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int answer = interposed::Open("open64", path, flags, arguments);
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
    static const auto real = Real<dirent64*(DIR*)>("readdir64");
    if (const int error = interposed::Answer(Call::READDIR, dirfd(listing))) {
        errno = error;
        return nullptr;
    }
    return real(listing);
}

} // extern "C"

using namespace testing;
namespace fs = std::filesystem;

namespace {

// Whether a descriptor is of the file of that path, as the kernel names it.
bool Names(int descriptor, const fs::path& path)
{
    std::error_code unnamed;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), unnamed) == path;
}

// Whether a call is a look at the file of that path: a descriptor of O_PATH, whose type is asked.
bool IsALookAt(interposed::Call call, int descriptor, const fs::path& path)
{
    return call == interposed::Call::FSTAT && (fcntl(descriptor, F_GETFL) & O_PATH) != 0 &&
           Names(descriptor, path);
}

class InterposedCalls : public DumpTest {};

// Each call of a job's files that a signal may cut short (EINTR, as a FUSE daemon or NFS answers a
// call that a signal interrupted) is made again: where the job's Nth such call is cut short, for
// each N in turn, the job ends as one whose calls all went through. It holds and saves the dump
// whole, writes the read whole (the image's two blocks, and two erased ones), and removes what a
// killed job left beside them; so too where /proc is missing, and every file is opened by its name
// again, which only root can lay here.
TEST_F(InterposedCalls, EachCallThatASignalCutsShortIsMadeAgain)
{
    const std::string LEFTOVER = ".nandsite-0123456789abcdef.new";
    const std::string job = "operations = ['idcheck', 'erase', 'blankcheck', 'program', 'verify', "
                            "'read']\nread_to = 'back.bin'\n" +
                            JobOn("d.nand");
    const std::string read = IMAGE_BYTES + std::string(2 * BLOCK, '\xFF');
    // Counted where the job runs, in a process of its own.
    int* const calls = static_cast<int*>(
        mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(calls, MAP_FAILED);
    for (const bool without_proc : {false, true}) {
        if (without_proc && (geteuid() != 0 || UNDER_SANITIZERS)) {
            std::cout << "skipped: without /proc: only root can hide it, and not from sanitizers\n";
            continue;
        }
        *calls = 0;
        for (int cut = 1; cut <= *calls + 1; ++cut) {
            SCOPED_TRACE("call " + std::to_string(cut) + " cut short" +
                         (without_proc ? ", without /proc" : ""));
            WriteFile("d.nand", BlockOf('x'));
            WriteFile("back.bin", "");
            WriteFile(LEFTOVER, BlockOf('y'));
            *calls = 0;
            const auto cut_short = [&](interposed::Call, int) {
                return ++*calls == cut ? EINTR : 0;
            };
            Outcome outcome;
            if (!without_proc) {
                const interposed::Hooked hooked(cut_short);
                outcome = RunWith({"--strict", JobPath(job)});
            } else {
                outcome = RunAs(job, [&] {
                    if (!WithoutProc())
                        return false;
                    // For the rest of the process, which ends with the job.
                    new interposed::Hooked(cut_short);
                    return true;
                });
            }

            EXPECT_THAT(outcome, FieldsAre(0, "socket 1: pass\n", _));
            EXPECT_TRUE(FileHolds("d.nand", IMAGE_BYTES));
            EXPECT_TRUE(FileHolds("back.bin", read));
            EXPECT_THAT(Files(), IsSupersetOf({Key("back.bin"), Key("d.nand"), Key("image.bin")}));
            EXPECT_THAT(Files(), Not(Contains(Key(LEFTOVER))));
        }
        EXPECT_GT(*calls, 0) << "no call was cut short";
    }
    munmap(calls, sizeof(int));
}

// A FIFO put in the dump's place just after the job looked at the dump, at each look in turn:
// the job opens only what it looked at, so the FIFO's writer stays waiting. The job refuses the
// FIFO as a dump that it cannot replace, or, where it came once the dump was held, replaces it.
TEST_F(InterposedCalls, AFifoPutInADumpsPlaceIsNeverOpened)
{
    const fs::path dump = folder / "d.nand";
    const std::string job = JobPath(JobOn("d.nand"));
    int looks = 0;
    for (int swapped_at = 1; swapped_at <= looks + 1; ++swapped_at) {
        SCOPED_TRACE("swapped at look " + std::to_string(swapped_at));
        for (const char* name : {"d.nand", "fifo", "fifo-kept"})
            fs::remove(folder / name);
        WriteFile("d.nand", BlockOf('x'));
        // The writer waits on the FIFO by a name of its own, which stays.
        WaitingWriter writer(folder / "fifo-kept");
        fs::create_hard_link(folder / "fifo-kept", folder / "fifo");
        looks = 0;
        Outcome outcome;
        {
            const interposed::Hooked hooked([&](interposed::Call call, int descriptor) {
                if (IsALookAt(call, descriptor, dump) && ++looks == swapped_at)
                    fs::rename(folder / "fifo", dump);
                return 0;
            });
            outcome = RunWith({"--strict", job});
        }
        if (looks < swapped_at)
            break;

        EXPECT_FALSE(writer.Released()) << "the writer was released";
        if (outcome.status == 0)
            EXPECT_TRUE(FileHolds("d.nand", IMAGE_BYTES));
        else
            EXPECT_THAT(outcome, FieldsAre(2, "",
                                           ContainsRegex("socket.1.file: cannot write .*d.nand: "
                                                         "not a regular file\n")));
    }
    EXPECT_GT(looks, 1) << "the job looked at the dump no more than once";
}

// A file that the file system says is gone when the job opens it through what it looked at, as
// a FUSE daemon says of a file removed behind its view, while a FIFO takes its name: with /proc
// there, the name is not opened again, so the FIFO's writer stays waiting, for every file of a job.
// The job refuses the job file, the image and read_to by that answer or as not a regular file,
// and leaves the leftover, which stands in no job's way.
TEST_F(InterposedCalls, AFileThatTheFileSystemSaysIsGoneIsNotOpenedByItsName)
{
    const std::string LEFTOVER = ".nandsite-0123456789abcdef.new";
    const struct {
        std::string file;
        int status;
        const char* err;
    } CASES[] = {
        {"job.toml", 2, "nandsite: cannot read .*job.toml: No such file or directory\n"},
        {"image.bin", 2, "image: cannot read .*image.bin: No such file or directory\n"},
        {"d.nand", 2, "socket.1.file: cannot write .*d.nand: not a regular file\n"},
        {"back.bin", 2, "read_to: cannot write .*back.bin: not a regular file\n"},
        {LEFTOVER, 0, ".*"},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.file);
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry);
        WriteFile("image.bin", IMAGE_BYTES);
        WriteFile("d.nand", BlockOf('x'));
        WriteFile("back.bin", "");
        WriteFile(LEFTOVER, BlockOf('y'));
        const std::string job =
            JobPath("operations = ['read']\nread_to = 'back.bin'\n" + JobOn("d.nand"));
        WaitingWriter writer(folder / "fifo-kept");
        fs::create_hard_link(folder / "fifo-kept", folder / "fifo");
        bool swapped = false;
        Outcome outcome;
        {
            const interposed::Hooked hooked([&](interposed::Call call, int descriptor) {
                if (call != interposed::Call::OPEN || swapped ||
                    !Names(descriptor, folder / test.file))
                    return 0;
                swapped = true;
                fs::rename(folder / "fifo", folder / test.file);
                return ENOENT;
            });
            outcome = RunWith({"--strict", job});
        }

        EXPECT_TRUE(swapped) << "the job opened no such file through what it looked at";
        EXPECT_FALSE(writer.Released()) << "the writer was released";
        EXPECT_EQ(outcome.status, test.status);
        EXPECT_THAT(outcome.err, ContainsRegex(test.err));
    }
}

// A look at the dump that the kernel cannot answer for want of memory (ENOMEM), at each look in
// turn: the job names the dump and the error, and leaves the dump as it was, or, where another way
// answered, runs as any job does, with nothing to note; never is the failure taken for a file that
// the job can hold only through a writer.
TEST_F(InterposedCalls, ALookAtADumpThatTheKernelCannotAnswerIsNamed)
{
    const fs::path dump = folder / "d.nand";
    const std::string job = JobPath(JobOn("d.nand"));
    int looks = 0;
    for (int failed_at = 1; failed_at <= looks + 1; ++failed_at) {
        SCOPED_TRACE("look " + std::to_string(failed_at) + " failed");
        WriteFile("d.nand", BlockOf('x'));
        looks = 0;
        Outcome outcome;
        {
            const interposed::Hooked hooked([&](interposed::Call call, int descriptor) {
                return IsALookAt(call, descriptor, dump) && ++looks == failed_at ? ENOMEM : 0;
            });
            outcome = RunWith({"--strict", job});
        }
        if (looks < failed_at)
            break;

        if (outcome.status == 0) {
            EXPECT_THAT(outcome.err, Not(HasSubstr("note:")));
            EXPECT_TRUE(FileHolds("d.nand", IMAGE_BYTES));
        } else {
            EXPECT_THAT(outcome, FieldsAre(2, "",
                                           ContainsRegex("socket.1.file: cannot .*d.nand.*: "
                                                         "Cannot allocate memory\n")));
            EXPECT_TRUE(FileHolds("d.nand", BlockOf('x')));
        }
    }
    EXPECT_GT(looks, 1) << "the job looked at the dump no more than once";
}

} // namespace
