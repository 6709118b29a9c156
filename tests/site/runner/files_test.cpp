// The files that a job writes: held against every other job from its start to its end by the file
// itself, named once, checked before the first operation, and replaced only when whole, by a new
// file that is the job's own.
#include "site/runner/Files.h"
#include "tests/site/runner/RunnerTest.h"

#include <csignal>
#include <cstring>
#include <optional>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace testing;
namespace fs = std::filesystem;

namespace {

class JobFiles : public DumpTest {};

// Another job holds a dump of this one, by a link to it: this one writes nothing, not even the
// files that are free, and leaves no file that it made to hold them.
TEST_F(JobFiles, AJobIsRefusedAtOnceWhileAnotherHoldsOneOfItsFiles)
{
    WriteFile("two.nand", BlockOf('x'));
    fs::create_symlink("two.nand", folder / "current.nand");
    WriteFile("both.toml", IMAGE + SKIP +
                               "[socket.1]\nfile = 'one.nand'\n"
                               "[socket.2]\nfile = 'two.nand'\n");
    const std::string both = folder / "both.toml";

    std::optional<site::OutputFile> other_job(folder / "current.nand");
    EXPECT_THAT(RunWith({"--strict", both}),
                FieldsAre(2, "",
                          MatchesRegex("nandsite: .*both.toml:8: socket.2.file: .*two.nand is in "
                                       "use by another job\n")));
    EXPECT_TRUE(FileHolds("two.nand", BlockOf('x')));
    EXPECT_THAT(Files(), ElementsAre(Key("current.nand"), Key("image.bin"), Key("two.nand")));

    other_job.reset();
    EXPECT_THAT(RunWith({"--strict", both}), FieldsAre(0, "socket 1: pass\nsocket 2: pass\n", _));
    EXPECT_THAT(Files(), ElementsAre(Key("current.nand"), Key("image.bin"),
                                     Pair("one.nand", 2 * BLOCK), Pair("two.nand", 2 * BLOCK)));
}

// A file that a job writes under a name, as it does where the file system has no unnamed files,
// is held by an open file description lock while it is written.
class WrittenByAnotherJob {
public:
    explicit WrittenByAnotherJob(const fs::path& path)
        : m_file(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        EXPECT_EQ(fcntl(m_file, F_OFD_SETLK, &lock), 0);
    }
    ~WrittenByAnotherJob() { close(m_file); }

private:
    int m_file;
};

// Each case lays something at or beside the dump d.nand of a fresh folder, which the job names as
// `dump`. None may stall the job or leave a file that the job made; what cannot be saved ends it
// before it starts, and what a killed job left beside a dump goes with the next job there. All
// alike where the kernel has openat2 and where it answers ENOSYS (under an emulator, it has none).
TEST_F(JobFiles, WhatLiesAtOrBesideADumpEndsTheJobAsItShould)
{
    const std::string LEFTOVER = ".nandsite-0123456789abcdef.new";
    const struct {
        const char* name;
        std::function<void(const fs::path& place)> lay;
        const char* dump;
        const char* refusal;                  // empty where the job passes
        std::vector<std::string> files_after; // in the case's folder
    } CASES[] = {
        {"what a job that was killed while saving left",
         [&](const fs::path& place) { std::ofstream(place / LEFTOVER) << BlockOf('x'); },
         "d.nand",
         "",
         {"d.nand"}},
        {"a FIFO and a folder named like a new file",
         [&](const fs::path& place) {
             mkfifo((place / LEFTOVER).c_str(), 0600);
             fs::create_directory(place / ".nandsite-00000000000000ff.new");
         },
         "d.nand",
         "",
         {".nandsite-00000000000000ff.new", LEFTOVER, "d.nand"}},
        {"a FIFO as the dump",
         [](const fs::path& place) { mkfifo((place / "d.nand").c_str(), 0600); },
         "d.nand",
         "socket.1.file: cannot write .*case./d.nand: not a regular file\n",
         {"d.nand"}},
        {"a folder as the dump",
         [](const fs::path& place) { fs::create_directory(place / "d.nand"); },
         "d.nand/",
         "socket.1.file: cannot write .*case./d.nand/: not a regular file\n",
         {"d.nand"}},
        {"a link to nothing as the dump",
         [](const fs::path& place) { fs::create_symlink("absent.nand", place / "d.nand"); },
         "d.nand",
         "socket.1.file: cannot write .*d.nand: a link to a file that does not exist\n",
         {"d.nand"}},
        {"a path through a folder that is not there",
         [](const fs::path&) {},
         "nowhere/../d.nand",
         "socket.1.file: cannot write .*case./nowhere/../d.nand: No such file or directory\n",
         {}},
        {"a path through a link to nothing",
         [](const fs::path& place) { fs::create_symlink("nowhere", place / "lnk"); },
         "lnk/../d.nand",
         "socket.1.file: cannot write .*case./lnk/../d.nand: No such file",
         {"lnk"}},
        {"a file that another job is writing as the dump",
         [&](const fs::path& place) { std::ofstream(place / LEFTOVER) << BlockOf('x'); },
         LEFTOVER.c_str(),
         "a file that another job is writing\n",
         {LEFTOVER}},
    };
    const bool can_hide_openat2 = CanHideOpenat2();
    if (!can_hide_openat2)
        std::cout << "skipped: the cases without openat2: no filter can hide it here\n";
    for (const bool without_openat2 : {false, true}) {
        for (int index = 0; const auto& test : CASES) {
            if (without_openat2 && !can_hide_openat2)
                break;
            SCOPED_TRACE(std::string(test.name) + (without_openat2 ? ", without openat2" : ""));
            const std::string prefix = without_openat2 ? "bare" : "";
            const fs::path place = folder / (prefix + "case" + std::to_string(index++));
            fs::create_directory(place);
            test.lay(place);
            std::optional<WrittenByAnotherJob> writer;
            if (test.dump == LEFTOVER)
                writer.emplace(place / LEFTOVER);

            const std::string job = JobOn((place.filename() / test.dump).string());
            const Outcome outcome = without_openat2 ? RunAs(job, WithoutOpenat2) : Run(job);

            if (*test.refusal == '\0') {
                EXPECT_THAT(outcome, FieldsAre(0, "socket 1: pass\n", _));
                EXPECT_TRUE(FileHolds(place.filename() / "d.nand", IMAGE_BYTES));
            } else {
                EXPECT_THAT(outcome, FieldsAre(2, "", ContainsRegex(test.refusal)));
            }
            std::vector<std::string> files;
            for (const auto& entry : fs::directory_iterator(place))
                files.push_back(entry.path().filename());
            EXPECT_THAT(files, UnorderedElementsAreArray(test.files_after));
        }
    }
}

// With no descriptor to spare, a name is still told for what it is: the file that it names, or
// none. The shortage is never taken for either.
TEST_F(JobFiles, ANameIsToldWithoutADescriptorToSpare)
{
    WriteFile("d.nand", BlockOf('x'));
    const int status = InChild([&] {
        const site::Descriptor place(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat file {};
        if (stat((folder / "d.nand").c_str(), &file) != 0)
            return 10;
        // The kernel gives the lowest free descriptor, so none is left below this limit.
        const int free = dup(STDIN_FILENO);
        close(free);
        const rlimit none{static_cast<rlim_t>(free), static_cast<rlim_t>(free)};
        if (setrlimit(RLIMIT_NOFILE, &none) != 0 || dup(STDIN_FILENO) >= 0 || errno != EMFILE)
            return 11;
        const site::NameAt missing = site::IdAt(place.Number(), "none.nand");
        return (site::IdAt(place.Number(), "d.nand") == site::FileId{file.st_dev, file.st_ino}
                    ? 0
                    : 1) |
               (!missing.file && missing.error == ENOENT ? 0 : 2);
    });
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file untold, 2: the missing name untold";
}

// A program that is not a job, holding a file open for writing from a process of its own: one that
// locks it (lockf, as locks of this kind go with the process), or one that takes no lock, as `cp`
// or a build writes a file.
class WrittenByAnotherProgram {
public:
    WrittenByAnotherProgram(const fs::path& path, bool locks)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(m_release), 0);
        m_child = fork();
        if (m_child == 0) {
            const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            char done = file >= 0 && (!locks || lockf(file, F_LOCK, 0) == 0) ? 1 : 0;
            (void)!write(ready[1], &done, 1);
            close(m_release[1]);
            (void)!read(m_release[0], &done, 1);
            _exit(0);
        }
        char opened = 0;
        EXPECT_EQ(read(ready[0], &opened, 1), 1);
        EXPECT_EQ(opened, 1);
        close(ready[0]);
        close(ready[1]);
        close(m_release[0]);
    }
    ~WrittenByAnotherProgram()
    {
        close(m_release[1]);
        waitpid(m_child, nullptr, 0);
    }

private:
    int m_release[2] = {-1, -1};
    pid_t m_child = -1;
};

// The image is never another job's unfinished file, whatever name reaches it: neither its new
// file, locked or not (a lock taken through another view of the folder is not seen), nor the
// empty file that holds a name for it. What another program locks is named so, also a lock of
// the kind that a job takes only on its new file; and so is an image or a dump that another
// program has open for writing, though it takes no lock.
TEST_F(JobFiles, AFileThatAnotherJobOrProgramWritesIsNotTaken)
{
    const std::string unfinished = ".nandsite-00000000000000aa.new";
    fs::create_symlink("image.bin", folder / "current.bin");
    fs::create_symlink(unfinished, folder / "next.bin");
    WriteFile(unfinished, IMAGE_BYTES);
    WriteFile("d.nand", BlockOf('x'));
    const struct {
        const char* name;
        std::function<std::shared_ptr<void>()> hold;
        std::string job;
        const char* refusal;
    } CASES[] = {
        {"another job's new file, by a link, as the image",
         [&] { return std::make_shared<WrittenByAnotherJob>(folder / unfinished); },
         "image = 'next.bin'\n" + SKIP + "[socket.1]\n",
         "job.toml:1: image: cannot read .*next.bin: a file that another job is writing\n"},
        {"a new file whose lock is not seen, as the image", [] { return nullptr; },
         "image = '" + unfinished + "'\n" + SKIP + "[socket.1]\n",
         "job.toml:1: image: cannot read .*aa.new: a file that another job is writing\n"},
        {"a file that another program locks as a job locks its new file, as the image",
         [&] { return std::make_shared<WrittenByAnotherJob>(folder / "image.bin"); },
         "image = 'current.bin'\n" + SKIP + "[socket.1]\n",
         "job.toml:1: image: cannot read .*current.bin: held by another program\n"},
        {"the empty file by which another job holds a name that did not exist, as the image",
         [&] { return std::make_shared<site::OutputFile>(folder / "back.bin"); },
         "image = 'back.bin'\n" + SKIP + "[socket.1]\n",
         "job.toml:1: image: cannot read .*back.bin: a file that another job is writing\n"},
        {"a file that another program locks, as the image",
         [&] { return std::make_shared<WrittenByAnotherProgram>(folder / "image.bin", true); },
         "image = 'current.bin'\n" + SKIP + "[socket.1]\n",
         "job.toml:1: image: cannot read .*current.bin: held by another program\n"},
        {"a file that another program locks, as the dump",
         [&] { return std::make_shared<WrittenByAnotherProgram>(folder / "d.nand", true); },
         JobOn("d.nand"),
         "job.toml:6: socket.1.file: cannot write .*d.nand: held by another program\n"},
        {"a file that another program writes without a lock, as the image",
         [&] { return std::make_shared<WrittenByAnotherProgram>(folder / "image.bin", false); },
         JobOn("d.nand"),
         "job.toml:1: image: cannot read .*image.bin: a file that another program has open for "
         "writing\n"},
        {"a file that another program writes without a lock, as the dump",
         [&] { return std::make_shared<WrittenByAnotherProgram>(folder / "d.nand", false); },
         JobOn("d.nand"),
         "job.toml:6: socket.1.file: cannot read .*d.nand: a file that another program has open "
         "for writing\n"},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        const std::shared_ptr<void> holder = test.hold();

        EXPECT_THAT(Run(test.job),
                    FieldsAre(2, "", MatchesRegex("nandsite: .*" + std::string(test.refusal))));
        EXPECT_TRUE(FileHolds("d.nand", BlockOf('x')));
    }
}

// A FIFO named as the image or as the job file is refused without being opened: a writer that
// waits for a reader in open() is not released, and loses nothing.
TEST_F(JobFiles, AFifoThatTheJobWouldReadIsRefusedWithoutReleasingItsWriter)
{
    const struct {
        const char* fifo;
        std::function<std::string()> job_file; // the path of the job file to run
        const char* refusal;
    } CASES[] = {
        {"fifo.bin",
         [&] { return JobPath("image = 'fifo.bin'\n" + SKIP + "[socket.1]\nfile = 'd.nand'\n"); },
         "job.toml:1: image: cannot read .*fifo.bin: not a regular file\n"},
        {"fifo.toml", [&] { return folder / "fifo.toml"; },
         "cannot read .*fifo.toml: not a regular file\n"},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.fifo);
        const fs::path fifo = folder / test.fifo;
        {
            WaitingWriter writer(fifo);

            EXPECT_THAT(RunWith({"--strict", test.job_file()}),
                        FieldsAre(2, "", MatchesRegex("nandsite: .*" + std::string(test.refusal))));
            EXPECT_FALSE(writer.Released()) << "the writer was released";
        }
        fs::remove(fifo);
        EXPECT_THAT(Files(), ElementsAre(Key("image.bin")));
    }
}

// A job that runs as another user on the files that root left. Root never meets a permission.
class OtherUser : public JobFiles {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can run a job as another user";
        fs::permissions(folder, fs::perms(01777));
    }
};

// What another user's killed job left in a shared folder with the sticky bit is nothing to a job
// now. A dump of root's in such a folder is root's to replace: the job is refused before it runs.
TEST_F(OtherUser, FindsNoWallInALeftoverButIsRefusedAnotherUsersFileInASharedFolder)
{
    WriteFile(".nandsite-0123456789abcdef.new", BlockOf('x'));
    fs::permissions(folder / ".nandsite-0123456789abcdef.new", fs::perms(0600));
    EXPECT_EQ(RunAsNobody(JobOn("d.nand")), 0) << ReadFile("err.txt");
    EXPECT_TRUE(FileHolds("d.nand", IMAGE_BYTES));

    WriteFile("root.nand", BlockOf('x'));
    fs::permissions(folder / "root.nand", fs::perms(0666));
    EXPECT_EQ(RunAsNobody(JobOn("root.nand")), 2);
    EXPECT_THAT(ReadFile("err.txt"),
                MatchesRegex("nandsite: .*job.toml:6: socket.1.file: cannot write .*root.nand: "
                             "another user's file, in a folder where only its owner may replace "
                             "it\n"));
    EXPECT_TRUE(FileHolds("root.nand", BlockOf('x')));
}

// One dump is a link, re-pointed while the job runs; the other, readable by its owner only, becomes
// a link. Each save goes to the file that was held, with that file's permissions.
// Files that nobody may write, in folders where it cannot save them as they are: refused before
// the job runs, each named as the job names it.
TEST_F(OtherUser, IsRefusedAFileThatItCannotSaveAsItWas)
{
    // The job's user owns the dump, but not its group, root's, which it may not give a file.
    const auto in_roots_group = [&](mode_t mode) {
        return [this, mode] {
            ASSERT_EQ(chown((folder / "place/d.nand").c_str(), NOBODY, 0), 0);
            fs::permissions(folder / "place/d.nand", fs::perms(mode));
        };
    };
    const char* const LOST_GROUP =
        "cannot write .*/place/d.nand: its new file cannot keep its group: Operation not permitted";
    const struct {
        const char* name;
        std::function<void()> lay; // of d.nand, which nobody may write, in the folder `place`
        const char* refusal;
    } CASES[] = {
        {"a folder that nobody may write",
         [&] { fs::permissions(folder / "place", fs::perms(0555)); },
         "cannot write .*/place/d.nand: Permission denied"},
        {"a group that has rights", in_roots_group(0660), LOST_GROUP},
        {"a group that is denied what others may do", in_roots_group(0604), LOST_GROUP},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        fs::create_directory(folder / "place");
        fs::permissions(folder / "place", fs::perms(0777));
        WriteFile("place/d.nand", BlockOf('x'));
        fs::permissions(folder / "place/d.nand", fs::perms(0666));
        test.lay();

        EXPECT_EQ(RunAsNobody(JobOn("place/d.nand")), 2);
        EXPECT_THAT(ReadFile("err.txt"),
                    MatchesRegex(std::string("nandsite: .*job.toml:6: socket.1.file: ") +
                                 test.refusal + "\n"));
        EXPECT_TRUE(FileHolds("place/d.nand", BlockOf('x')));
        fs::remove_all(folder / "place");
    }
}

TEST_F(JobFiles, ASaveGoesToTheFileThatWasHeldThoughItsNameIsRepointed)
{
    WriteFile("v1.nand", BlockOf('x'));
    WriteFile("v2.nand", BlockOf('y'));
    WriteFile("own.nand", BlockOf('z'));
    fs::permissions(folder / "own.nand", fs::perms(0600));
    fs::create_symlink("v1.nand", folder / "current.nand");

    const Outcome outcome =
        RunOnCue({"--strict", JobPath(JobOn("current.nand") + "[socket.2]\nfile = 'own.nand'\n")},
                 "\r\x1B[Kprogram", [&] {
                     fs::remove(folder / "current.nand");
                     fs::create_symlink("v2.nand", folder / "current.nand");
                     fs::rename(folder / "own.nand", folder / "was-own.nand");
                     fs::create_symlink("v2.nand", folder / "own.nand");
                 });

    EXPECT_THAT(outcome, FieldsAre(0, "socket 1: pass\nsocket 2: pass\n", _));
    EXPECT_TRUE(FileHolds("v1.nand", IMAGE_BYTES));
    EXPECT_TRUE(FileHolds("v2.nand", BlockOf('y')));
    EXPECT_TRUE(FileHolds("own.nand", IMAGE_BYTES));
    EXPECT_EQ(fs::symlink_status(folder / "own.nand").permissions(), fs::perms(0600));
}

// The job makes an empty dump and an empty read to hold them by; its new files have no name. An
// empty dump stands for an erased part, as a missing one does; a job that programs the empty read
// says that it is empty.
TEST_F(JobFiles, AKilledJobLeavesNothingThatStandsInTheWayOfTheNext)
{
    const std::string job = JobPath("operations = ['erase', 'program', 'read']\n"
                                    "read_to = 'back.bin'\n" +
                                    JobOn("one.nand"));
    const int killed = InChild(
        [&] { return RunOnCue({job}, "\r\x1B[Kprogram", [] { std::raise(SIGKILL); }).status; });

    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_THAT(Files(), ElementsAre(Pair("back.bin", 0), Key("image.bin"), Pair("one.nand", 0)));
    EXPECT_THAT(RunWith({"--strict", job}), FieldsAre(0, "socket 1: pass\n", _));
    EXPECT_THAT(Files(), ElementsAre(Pair("back.bin", 4 * BLOCK), Key("image.bin"),
                                     Pair("one.nand", 2 * BLOCK)));

    fs::resize_file(folder / "back.bin", 0);
    EXPECT_THAT(Run("image = 'back.bin'\nblocks = [[0, 3]]\n" + SKIP + "[socket.1]\n"),
                FieldsAre(0, "socket 1: pass\n",
                          HasSubstr("nandsite: note: the image " + (folder / "back.bin").string() +
                                    " is empty, as a job that was killed, or one that another "
                                    "view of its folder hides, leaves a file that it has not "
                                    "yet read into; its pages are programmed blank\n")));
}

// A job holds a file through a descriptor open only for reading where it may read it, so that its
// hold is no writer to the kernel: a lease to read it, by which a job asks whether a program writes
// it, is still granted.
TEST_F(JobFiles, AJobsHoldIsNoWriterOfTheFile)
{
    for (const char* contents : {"", "x"}) {
        SCOPED_TRACE(*contents == '\0' ? "a file that the job made" : "a file that was there");
        if (*contents != '\0')
            WriteFile("d.nand", BlockOf('x'));
        const site::OutputFile held(folder / "d.nand");
        const int reader = open((folder / "d.nand").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(fcntl(reader, F_SETLEASE, F_RDLCK), 0) << std::strerror(errno);
        fcntl(reader, F_SETLEASE, F_UNLCK);
        close(reader);
    }
}

// An empty dump that a job reads is still held by it: the test for another job's hold is not
// made through the job's own.
TEST_F(JobFiles, AnEmptyDumpStaysHeldOnceItIsRead)
{
    WriteFile("d.nand", "");
    const site::OutputFile held(folder / "d.nand");
    EXPECT_EQ(held.Contents().Size(), 0u);
    EXPECT_THROW(site::OutputFile(folder / "d.nand"), site::JobError);
}

// The folder's limit of a name is 255 bytes; a path is opened from its folder, so the system's
// limit of 4,095 holds only for the folder's path.
TEST_F(JobFiles, ANameOrAPathAtItsLimitIsSavedAndOnePastItRefusedBeforeTheJob)
{
    constexpr size_t LONGEST_NAME = 255;
    constexpr size_t LONG_PATH = 4090;
    std::string deep;
    while (LONG_PATH - folder.string().size() - 1 - deep.size() > LONGEST_NAME)
        deep += std::string(200, 'f') + '/';
    fs::create_directories(folder / deep);
    deep += std::string(LONG_PATH - folder.string().size() - 1 - deep.size(), 'd');
    ASSERT_EQ((folder / deep).string().size(), LONG_PATH);

    for (const std::string& dump : {std::string(LONGEST_NAME, 'd'), deep}) {
        EXPECT_THAT(Run(JobOn(dump)), FieldsAre(0, "socket 1: pass\n", _));
        EXPECT_TRUE(FileHolds(dump, IMAGE_BYTES));
    }

    EXPECT_THAT(Run(JobOn(std::string(LONGEST_NAME + 1, 'e'))),
                FieldsAre(2, "",
                          MatchesRegex("nandsite: .*job.toml:6: socket.1.file: cannot write "
                                       ".*/e+: File name too long\n")));
}

// Twenty jobs, each with an image of its own, start at once on one set of dumps; where root may,
// half of them in a network namespace of their own. Those refused say why; both dumps hold the
// image of one job that ran.
TEST_F(JobFiles, OfTwentyRacingJobsTheDumpsHoldTheResultsOfOne)
{
    constexpr int JOBS = 20;
    const auto name = [](int job) { return "job" + std::to_string(job); };
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int job = 0; job < JOBS; ++job) {
        WriteFile(name(job) + ".bin", BlockOf(static_cast<char>('A' + job)));
        WriteFile(name(job) + ".toml", "image = '" + name(job) + ".bin'\nblocks = [[0, 1]]\n" +
                                           SKIP + "[socket.1]\nfile = 'one.nand'\n" +
                                           "[socket.2]\nfile = 'two.nand'\n");
        children.push_back(fork());
        if (children.back() == 0) {
            char opened = 0;
            // Where the machine gives no network namespace, the job runs beside the others.
            if (job % 2 == 1 && geteuid() == 0 && unshare(CLONE_NEWNET) != 0)
                std::cout << "job " << job << " has no network namespace of its own\n";
            close(gate[1]);
            (void)!read(gate[0], &opened, 1);
            const Outcome outcome = RunWith({folder / (name(job) + ".toml")});
            std::ofstream(folder / (name(job) + ".err")) << outcome.err;
            _exit(outcome.status);
        }
    }
    close(gate[0]);
    close(gate[1]);

    std::set<std::string> results;
    for (int job = 0; job < JOBS; ++job) {
        int status = 0;
        waitpid(children[job], &status, 0);
        const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (exit_status == 0)
            results.insert(BlockOf(static_cast<char>('A' + job)));
        else
            EXPECT_THAT(std::make_pair(exit_status, ReadFile(name(job) + ".err")),
                        Pair(2, HasSubstr(".nand is in use by another job\n")));
    }
    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(results.contains(ReadFile("one.nand")));
    EXPECT_TRUE(FileHolds("two.nand", ReadFile("one.nand")));
    for (const auto& [file, size] : Files())
        EXPECT_THAT(file, Not(StartsWith(".nandsite-")));
}

} // namespace
