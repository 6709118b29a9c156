// Runs nandsite in a folder of its own. It runs within the test's process, so that the tests work
// under emulation too; the examples are run through the program itself.
#pragma once

#include "site/runner/Runner.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The sanitizers' runtime reads /proc of its own process, and tests memory through a pipe that it
// makes: a job run without /proc, or with no descriptor to spare, is beyond what it can watch.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_SANITIZERS = true;
#else
constexpr bool UNDER_SANITIZERS = false;
#endif

constexpr size_t PAGE = 2112;
constexpr size_t BLOCK = 64 * PAGE;

// A job that programs the image into its sockets with scheme 1.
inline const std::string IMAGE = "image = 'image.bin'\nblocks = [[0, 3]]\n";
inline const std::string SKIP = "[settings]\n'Bad block handling type' = 1\n";

// Each page holds the letter in its main bytes, and its spare bytes are erased.
inline std::string BlockOf(char letter)
{
    std::string block(BLOCK, '\xFF');
    for (size_t page = 0; page < 64; ++page)
        block.replace(page * PAGE, 2048, 2048, letter);
    return block;
}

// Does something when it is first shown a text, such as the progress line "\r\x1B[Kprogram".
class Cue : public std::stringbuf {
public:
    Cue(std::string cue, std::function<void()> act) : m_cue(std::move(cue)), m_act(std::move(act))
    {}

private:
    std::streamsize xsputn(const char* text, std::streamsize length) override
    {
        if (m_act && std::string_view(text, length).find(m_cue) != std::string_view::npos)
            std::exchange(m_act, nullptr)();
        return std::stringbuf::xsputn(text, length);
    }

    std::string m_cue;
    std::function<void()> m_act;
};

// Makes the kernel answer a system call with an error for this process and those that it starts,
// as a filter of a container does. False where no filter can be installed, as under an emulator.
inline bool Answering(long call, int error)
{
#if defined(__x86_64__)
    constexpr uint32_t ARCHITECTURE = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t ARCHITECTURE = AUDIT_ARCH_AARCH64;
#elif defined(__powerpc__) && !defined(__powerpc64__)
    constexpr uint32_t ARCHITECTURE = AUDIT_ARCH_PPC;
#else
    return false;
#endif
    // A call's number means that call only for the architecture that it was made for.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARCHITECTURE, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{sizeof program / sizeof program[0], program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// As a kernel before 5.6 answers openat2, or a container's filter that does not know the call.
// False where no filter can be installed, as under an emulator, which lacks openat2 itself.
inline bool WithoutOpenat2()
{
    return Answering(SYS_openat2, ENOSYS);
}

// Hides /proc from this process and those that it starts, as a sandbox or a chroot that mounts
// none does, in a mount namespace of their own, so that nothing else loses it. Only root can.
inline bool WithoutProc()
{
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", "/proc", "tmpfs", 0, nullptr) == 0;
}

// A process that opens a FIFO to write, and waits in open() for a reader: the FIFO is made, and
// the writer waits there, by the time that it is made.
class WaitingWriter {
public:
    explicit WaitingWriter(std::filesystem::path fifo) : m_fifo(std::move(fifo))
    {
        constexpr int WAITS = 200; // of a hundredth of a second
        EXPECT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
        EXPECT_EQ(pipe(m_released), 0);
        m_writer = fork();
        if (m_writer == 0) {
            close(m_released[0]);
            const int file = open(m_fifo.c_str(), O_WRONLY | O_CLOEXEC);
            (void)!write(m_released[1], "r", 1);
            close(file);
            _exit(0);
        }
        close(m_released[1]);
        const std::string waits_in = "/proc/" + std::to_string(m_writer) + "/wchan";
        for (int wait = 0; wait < WAITS && !Waiting(waits_in); ++wait)
            usleep(10'000);
    }

    // Opens the FIFO, wherever it lies now, so that the writer ends.
    ~WaitingWriter()
    {
        close(open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        waitpid(m_writer, nullptr, 0);
        close(m_released[0]);
    }

    WaitingWriter(const WaitingWriter&) = delete;
    WaitingWriter& operator=(const WaitingWriter&) = delete;

    // Whether a reader's open released it, within a while.
    bool Released()
    {
        pollfd told = {m_released[0], POLLIN, 0};
        return poll(&told, 1, 300) != 0;
    }

private:
    // The kernel's name of where a writer waits for a reader.
    static bool Waiting(const std::string& waits_in)
    {
        std::string where;
        std::ifstream(waits_in) >> where;
        return where == "wait_for_partner";
    }

    std::filesystem::path m_fifo;
    int m_released[2] = {-1, -1};
    pid_t m_writer = -1;
};

class RunnerTest : public testing::Test {
protected:
    struct Outcome {
        int status = 0;
        std::string out;
        std::string err;

        friend void PrintTo(const Outcome& outcome, std::ostream* stream)
        {
            *stream << "status " << outcome.status << '\n' << outcome.out << outcome.err;
        }
    };

    RunnerTest()
    {
        std::string name = std::filesystem::temp_directory_path() / "nandsite-XXXXXX";
        folder = mkdtemp(name.data());
    }

    ~RunnerTest() override { std::filesystem::remove_all(folder); }

    void WriteFile(const std::string& name, const std::string& contents) const
    {
        std::ofstream(folder / name, std::ios::binary) << contents;
    }

    std::string ReadFile(const std::string& name) const
    {
        return (std::ostringstream() << std::ifstream(folder / name).rdbuf()).str();
    }

    // Without printing a megabyte if it does not.
    bool FileHolds(const std::string& name, const std::string& contents) const
    {
        return ReadFile(name) == contents;
    }

    // The names and sizes of the files but the jobs'.
    std::map<std::string, uintmax_t> Files() const
    {
        std::map<std::string, uintmax_t> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".toml")
                files[entry.path().filename()] = entry.file_size();
        }
        return files;
    }

    std::string JobPath(const std::string& job) const
    {
        WriteFile("job.toml", job);
        return folder / "job.toml";
    }

    static Outcome RunWith(const std::vector<std::string>& arguments, bool terminal = false)
    {
        std::ostringstream out;
        std::ostringstream err;
        const int status = site::RunNandsite(arguments, out, err, terminal);
        return {status, out.str(), err.str()};
    }

    // On a terminal, which is shown the progress, that acts on its cue.
    static Outcome RunOnCue(const std::vector<std::string>& arguments, const std::string& cue,
                            std::function<void()> act)
    {
        Cue terminal(cue, std::move(act));
        std::ostream err(&terminal);
        std::ostringstream out;
        const int status = site::RunNandsite(arguments, out, err, true);
        return {status, out.str(), terminal.str()};
    }

    // Strict: whatever the site holds against the module fails the job.
    Outcome Run(const std::string& job) const { return RunWith({"--strict", JobPath(job)}); }

    // Runs the step in a process of its own, which ends with the status that the step answers;
    // answers what waitpid tells of its end.
    static int InChild(const std::function<int()>& step)
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(step());
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    // Whether a process of this test can be kept from openat2 (by RunAs with WithoutOpenat2),
    // without keeping this one from it.
    static bool CanHideOpenat2()
    {
        const int status = InChild([] { return WithoutOpenat2() ? 0 : 1; });
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Runs the job in a process of its own, made first what `become` makes it; false where it
    // cannot be, and then the job does not run (status 99).
    Outcome RunAs(const std::string& job, const std::function<bool()>& become) const
    {
        const std::string path = JobPath(job);
        const int status = InChild([&] {
            if (!become())
                return 99;
            const Outcome outcome = RunWith({"--strict", path});
            std::ofstream(folder / "out.txt") << outcome.out;
            std::ofstream(folder / "err.txt") << outcome.err;
            return outcome.status;
        });
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile("out.txt"),
                ReadFile("err.txt")};
    }

    // A user who belongs to no group of root's.
    static constexpr uid_t NOBODY = 65534;
    static constexpr gid_t NOGROUP = 65534;

    // Runs the job as NOBODY, which only root can; its standard error is left in "err.txt", where
    // that user may write it.
    int RunAsNobody(const std::string& job) const
    {
        const std::string path = JobPath(job);
        const int status = InChild([&] {
            if (setgroups(0, nullptr) != 0 || setgid(NOGROUP) != 0 || setuid(NOBODY) != 0)
                return 99;
            const Outcome outcome = RunWith({path});
            std::ofstream(folder / "err.txt") << outcome.err;
            return outcome.status;
        });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path folder;
};

// A job on the folder's image of two blocks that saves socket 1 into a dump.
class DumpTest : public RunnerTest {
protected:
    static inline const std::string IMAGE_BYTES = BlockOf('a') + BlockOf('b');

    DumpTest() { WriteFile("image.bin", IMAGE_BYTES); }

    static std::string JobOn(const std::string& dump)
    {
        return IMAGE + SKIP + "[socket.1]\nfile = '" + dump + "'\n";
    }
};
