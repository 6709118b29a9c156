// The files that a job writes: held against every other job from its start to its end, named once,
// checked before the first operation, and replaced only when whole.
#include "site/runner/Files.h"
#include "tests/site/runner/RunnerTest.h"

#include <csignal>
#include <optional>
#include <set>

#include <grp.h>
#include <sys/stat.h>

using namespace testing;
namespace fs = std::filesystem;

namespace {

const std::string IMAGE_BYTES = BlockOf('a') + BlockOf('b');

class JobFiles : public RunnerTest {
protected:
    JobFiles() { WriteFile("image.bin", IMAGE_BYTES); }

    // A job on this folder's image that saves socket 1 into the dump.
    static std::string JobOn(const std::string& dump)
    {
        return IMAGE + SKIP + "[socket.1]\nfile = '" + dump + "'\n";
    }
};

// Another job holds a dump of this one, by a link to it: this one writes nothing, not even the
// files that are free. A dump named like a lock file beside the held one, two.nand.lock, is a dump
// like any other, and its save takes nothing from the hold.
TEST_F(JobFiles, AJobIsRefusedAtOnceWhileAnotherHoldsOneOfItsFiles)
{
    WriteFile("two.nand", BlockOf('x'));
    fs::create_symlink("two.nand", folder / "current.nand");
    WriteFile("both.toml", IMAGE + SKIP +
                               "[socket.1]\nfile = 'one.nand'\n"
                               "[socket.2]\nfile = 'two.nand'\n");
    const std::string both = folder / "both.toml";
    const auto refused =
        FieldsAre(2, "",
                  MatchesRegex("nandsite: .*both.toml:8: socket.2.file: .*two.nand is in use by "
                               "another job\n"));

    std::optional<site::OutputFile> other_job(folder / "current.nand");
    EXPECT_THAT(RunWith({"--strict", both}), refused);
    EXPECT_TRUE(FileHolds("two.nand", BlockOf('x')));
    EXPECT_THAT(Files(), ElementsAre(Key("current.nand"), Key("image.bin"), Key("two.nand")));

    EXPECT_THAT(Run(JobOn("two.nand.lock")), FieldsAre(0, "socket 1: pass\n", _));
    EXPECT_THAT(RunWith({"--strict", both}), refused);

    other_job.reset();
    EXPECT_THAT(RunWith({"--strict", both}), FieldsAre(0, "socket 1: pass\nsocket 2: pass\n", _));
    EXPECT_THAT(Files(),
                ElementsAre(Key("current.nand"), Key("image.bin"), Pair("one.nand", 2 * BLOCK),
                            Pair("two.nand", 2 * BLOCK), Key("two.nand.lock")));
}

// Each case lays something at or beside the dump d.nand of a fresh folder. None may stall the job;
// what cannot be saved ends it before it starts.
TEST_F(JobFiles, NothingAtOrBesideADumpStallsAJob)
{
    const struct {
        const char* name;
        std::function<void(const fs::path& dump)> lay;
        const char* refusal; // empty where the job passes
    } CASES[] = {
        {"a FIFO named like a lock file beside the dump",
         [](const fs::path& dump) { mkfifo((dump.string() + ".lock").c_str(), 0600); }, ""},
        {"what a job that was killed while saving left",
         [](const fs::path& dump) { std::ofstream(dump.string() + ".saving") << BlockOf('x'); },
         ""},
        {"a FIFO where the new dump is written",
         [](const fs::path& dump) { mkfifo((dump.string() + ".saving").c_str(), 0600); }, ""},
        {"a FIFO as the dump", [](const fs::path& dump) { mkfifo(dump.c_str(), 0600); },
         "job.toml:6: socket.1.file: cannot write .*/d.nand: not a regular file\n"},
        {"a folder as the dump", [](const fs::path& dump) { fs::create_directory(dump); },
         "job.toml:6: socket.1.file: cannot write .*/d.nand: not a regular file\n"},
    };
    for (int index = 0; const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        const std::string place = "case" + std::to_string(index++);
        fs::create_directory(folder / place);
        test.lay(folder / place / "d.nand");

        const Outcome outcome = Run(JobOn(place + "/d.nand"));

        if (*test.refusal == '\0') {
            EXPECT_THAT(outcome, FieldsAre(0, "socket 1: pass\n", _));
            EXPECT_TRUE(FileHolds(place + "/d.nand", IMAGE_BYTES));
        } else {
            EXPECT_THAT(outcome, FieldsAre(2, "", ContainsRegex(test.refusal)));
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / place / "d.nand.saving")));
    }
}

// A job that runs as another user on the files that root left. Root never meets a permission.
class OtherUser : public JobFiles {
protected:
    static constexpr uid_t NOBODY = 65534;

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can run a job as another user";
        fs::permissions(folder, fs::perms(01777));
    }

    // Its standard error is left in "err.txt".
    int RunAsNobody(const std::string& job) const
    {
        const std::string path = JobPath(job);
        const int status = InChild([&] {
            if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
                return 99;
            const Outcome outcome = RunWith({path});
            std::ofstream(folder / "err.txt") << outcome.err;
            return outcome.status;
        });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The lock file that a job under umask 077 left beside a dump is nothing to a job now. A dump of
// root's in a folder with the sticky bit is root's to replace: the job is refused before it runs.
TEST_F(OtherUser, FindsNoWallInALockFileButIsRefusedAnotherUsersFileInASharedFolder)
{
    WriteFile("d.nand.lock", "");
    fs::permissions(folder / "d.nand.lock", fs::perms(0600));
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

TEST_F(JobFiles, ASaveGoesToTheFileThatWasHeldThoughItsLinkIsRepointed)
{
    WriteFile("v1.nand", BlockOf('x'));
    WriteFile("v2.nand", BlockOf('y'));
    fs::create_symlink("v1.nand", folder / "current.nand");

    const Outcome outcome =
        RunOnCue({"--strict", JobPath(JobOn("current.nand"))}, "\r\x1B[Kprogram", [&] {
            fs::remove(folder / "current.nand");
            fs::create_symlink("v2.nand", folder / "current.nand");
        });

    EXPECT_THAT(outcome, FieldsAre(0, "socket 1: pass\n", _));
    EXPECT_TRUE(FileHolds("v1.nand", IMAGE_BYTES));
    EXPECT_TRUE(FileHolds("v2.nand", BlockOf('y')));
}

TEST_F(JobFiles, WhatAKilledJobLeavesTheNextJobOnTheDumpRemoves)
{
    const std::string job = JobPath(JobOn("one.nand"));
    const int killed = InChild(
        [&] { return RunOnCue({job}, "\r\x1B[Kprogram", [] { std::raise(SIGKILL); }).status; });

    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_THAT(Files(), ElementsAre(Key("image.bin"), Key("one.nand.saving")));
    EXPECT_THAT(RunWith({"--strict", job}), FieldsAre(0, "socket 1: pass\n", _));
    EXPECT_THAT(Files(), ElementsAre(Key("image.bin"), Pair("one.nand", 2 * BLOCK)));
}

// The new dump is written beside the old one under a name of 7 more characters, which must fit the
// folder's limit of 255; a path is opened from its folder, so the system's limit of 4,095 holds
// only for the folder's path.
TEST_F(JobFiles, ANameOrAPathAtItsLimitIsSavedAndOnePastItRefusedBeforeTheJob)
{
    constexpr size_t LONGEST_NAME = 255 - site::SAVING_SUFFIX.size();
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
                                       ".*/e+\\.saving: File name too long\n")));
    EXPECT_FALSE(fs::exists(folder / std::string(LONGEST_NAME + 1, 'e')));
}

// Twenty jobs, each with an image of its own, start at once on one set of dumps. Those refused say
// why; both dumps hold the image of one job that ran.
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
        EXPECT_THAT(file, Not(EndsWith(".saving")));
}

} // namespace
