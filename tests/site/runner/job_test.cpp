// Whole jobs, from the job file to the verdicts, the exit status and the files.
#include "tests/site/runner/RunnerTest.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace testing;
namespace fs = std::filesystem;

namespace {

const std::string ERASED_BLOCK(BLOCK, '\xFF');
const std::string BAD_BLOCK = std::string(2 * PAGE, '\0') + ERASED_BLOCK.substr(2 * PAGE);

class Job : public RunnerTest {
protected:
    Job() { WriteFile("image.bin", BlockOf('a') + BlockOf('b')); }

    // As under `ulimit -f`: a write past the limit fails with EFBIG, and SIGXFSZ.
    static Outcome RunUnderFileSizeLimit(const std::string& job, rlim_t bytes)
    {
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        const rlimit limited = {bytes, before.rlim_max};
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0)
            ADD_FAILURE() << "cannot limit the size of files: " << std::strerror(errno);
        const Outcome outcome = RunWith({"--strict", job});
        setrlimit(RLIMIT_FSIZE, &before);
        return outcome;
    }
};

TEST_F(Job, ADumpHoldsThePartAndALaterJobReadsTheImageFromIt)
{
    EXPECT_THAT(Run(IMAGE + SKIP + "[socket.2]\nfile = 'two.nand'\nbad_blocks = [1]\n"),
                FieldsAre(0, "socket 2: pass\n", HasSubstr("Skt2")));
    const std::string dump = BlockOf('a') + BAD_BLOCK + BlockOf('b');
    EXPECT_TRUE(FileHolds("two.nand", dump));

    fs::permissions(folder / "two.nand", fs::perms(0640));
    EXPECT_THAT(
        Run("operations = ['read']\nread_to = \"back\\u001B.bin\"\nblocks = [[1, 2]]\n" + SKIP +
            "[socket.4]\n[socket.3]\nfile = 'two.nand'\n"),
        FieldsAre(0, "socket 3: pass\nsocket 4: pass\n",
                  HasSubstr("\nRead socket 3 into " + folder.string() + "/back\\x1B.bin\n")));
    EXPECT_TRUE(FileHolds("back\x1B.bin", ERASED_BLOCK + BlockOf('b') + ERASED_BLOCK));
    EXPECT_TRUE(FileHolds("two.nand", dump));
    EXPECT_EQ(fs::status(folder / "two.nand").permissions(), fs::perms(0640));
}

TEST_F(Job, EachFaultFailsItsOwnSocketOnEachEngine)
{
    const std::map<std::string, std::string> FPGAS = {
        {"cpu", "standard FPGA"}, {"sequencer", "accelerated FPGA"}, {"stream", "Nand-TW FPGA"}};
    for (const auto& [engine, fpga] : FPGAS) {
        SCOPED_TRACE(engine);
        const Outcome outcome = Run(IMAGE + "engine = '" + engine + "'\n" + SKIP +
                                    "[socket.1]\nid = [0x01, 0xDA]\n"
                                    "[socket.2]\nfailing_erase = [2]\n"
                                    "[socket.3]\nfile = '" +
                                    engine +
                                    ".nand'\n"
                                    "[socket.4]\nfailing_program = [[1, 5]]\n");

        EXPECT_EQ(outcome.status, 1);
        EXPECT_THAT(outcome.out, MatchesRegex("socket 1: fail idcheck\n"
                                              "socket 2: fail erase at block 2 page 0\n"
                                              "socket 3: pass\n"
                                              "socket 4: fail program at block 1 page [56]\n"));
        EXPECT_THAT(outcome.err, HasSubstr(fpga));
        EXPECT_TRUE(FileHolds(engine + ".nand", BlockOf('a') + BlockOf('b')));
    }
}

TEST_F(Job, AFlippedBitFailsTheVerifyButIsNotSaved)
{
    const Outcome outcome = Run(IMAGE + "operations = ['program', 'verify']\n" + SKIP +
                                "[socket.1]\nfile = 'one.nand'\nflipped_bits = [[1, 5, 100, 3]]\n");

    EXPECT_THAT(outcome, FieldsAre(1, StartsWith("socket 1: fail verify at block 1 page "), _));
    EXPECT_TRUE(FileHolds("one.nand", BlockOf('a') + BlockOf('b')));
}

TEST_F(Job, AnErrorOfTheModulePassesNoSocketAndWritesNoRead)
{
    const Outcome outcome = Run("operations = ['read']\nread_to = 'back.bin'\n[socket.1]\n");

    EXPECT_THAT(
        outcome,
        FieldsAre(
            3, "socket 1: incomplete\n",
            ContainsRegex(
                "\nerror 553 at BadBlockMgr:[0-9]+: Missing parameter: Bad block handling type\n")));
    EXPECT_THAT(Files(), ElementsAre(Key("image.bin")));
}

// The mark check ends the job before the marked page, but the page before it, which the parts are
// still programming, is finished first: the power-down's reset would leave it half programmed.
TEST_F(Job, AnImageThatWouldMarkABlockEndsTheJobWithThePageBeforeItWhole)
{
    const struct {
        int scheme;
        size_t spare_byte; // where the scheme's mark is
        const char* error;
    } CASES[] = {
        {150, 5, "Datafile has invalid bad block mark: blk=2, page=1 BBmark != NULL i =  63"},
        {0, 0, "Datafile has invalid bad block mark: blk=2, page=1"},
    };
    const std::string image = BlockOf('a') + BlockOf('b') + BlockOf('c');
    for (const auto& [scheme, spare_byte, error] : CASES) {
        std::string marked = image;
        marked[2 * BLOCK + PAGE + 2048 + spare_byte] = '\0';
        WriteFile("image.bin", marked);
        for (const char* engine : {"cpu", "sequencer"}) {
            SCOPED_TRACE(std::to_string(scheme) + " on " + engine);
            fs::remove(folder / "one.nand");
            fs::remove(folder / "two.nand");
            const Outcome outcome =
                Run(IMAGE + "engine = '" + engine +
                    "'\n[settings]\n'Bad block handling type' = " + std::to_string(scheme) +
                    "\n[socket.1]\nfile = 'one.nand'\n[socket.2]\nfile = 'two.nand'\n");

            EXPECT_EQ(outcome.status, 3) << outcome.out << outcome.err;
            EXPECT_THAT(outcome.err, HasSubstr("\nerror 553 at stdnand:"));
            EXPECT_THAT(outcome.err, HasSubstr(error));
            EXPECT_THAT(outcome.err, Not(HasSubstr("record:")));
            for (const char* dump : {"one.nand", "two.nand"})
                EXPECT_EQ(ReadFile(dump).substr(2 * BLOCK, PAGE), image.substr(2 * BLOCK, PAGE))
                    << dump;
        }
    }
}

// A first image of one's own often has no blank spare bytes. Streamed, it is programmed and the
// socket fails at the end; with the check off, every engine programs it, and the marks that it
// wrote make its blocks bad to the next job.
TEST_F(Job, AnImageWithoutBlankMarksFailsTheStreamAndWithTheCheckOffMarksItsBlocksBad)
{
    WriteFile("image.bin", std::string(2 * BLOCK, 'r'));
    EXPECT_THAT(
        Run(IMAGE + "engine = 'stream'\n" + SKIP + "[socket.1]\n"),
        FieldsAre(1, "socket 1: fail read at block 0 page 0\n",
                  HasSubstr("\nInconsistent Bad Block Info: Block 0 was 0x0, now it's 0x8\n")));

    for (const char* engine : {"cpu", "sequencer", "stream"}) {
        SCOPED_TRACE(engine);
        fs::remove(folder / "one.nand");
        EXPECT_THAT(Run(IMAGE + "engine = '" + engine + "'\n" + SKIP +
                        "'Check BB Marker In DataFile' = 0\n[socket.1]\nfile = 'one.nand'\n"),
                    FieldsAre(0, "socket 1: pass\n", _));
        EXPECT_THAT(Run("operations = ['erase']\n" + SKIP + "[socket.1]\nfile = 'one.nand'\n").err,
                    HasSubstr("\nSkt1 bad blocks= < 2> 0, 1,"));
    }
}

// Scheme 0 erases and programs a marked block as it would any other; zeros fill it harmlessly.
TEST_F(Job, WhatThePartsHoldAgainstTheModuleFollowsTheVerdictsAndFailsAStrictJob)
{
    const std::string job = JobPath(IMAGE + "[settings]\n'Bad block handling type' = 0\n"
                                            "'Check BB Marker In DataFile' = 0\n"
                                            "[socket.2]\nbad_blocks = [1]\n");
    const auto records =
        EndsWith("record: socket 2 block 1 page 0: program of a block with a factory mark\n"
                 "record: socket 2 block 1 page 1: program of a block with a factory mark\n"
                 "record: socket 2 block 1 page 2: program of a block with a factory mark\n"
                 "record: socket 2 block 1 page 3: program of a block with a factory mark\n"
                 "record: socket 2 block 1 page 4: program of a block with a factory mark\n"
                 "record: socket 2: program of a block with a factory mark (59 more)\n"
                 "record: socket 2 block 1: erase of a block with a factory mark\n");
    EXPECT_THAT(RunWith({job}), FieldsAre(0, "socket 2: pass\n", records));
    EXPECT_THAT(RunWith({"--strict", job}), FieldsAre(4, "socket 2: pass\n", records));

    EXPECT_THAT(
        Run(IMAGE + SKIP + "'Fill bad block with zero' = 1\n[socket.2]\nbad_blocks = [1]\n"),
        FieldsAre(0, "socket 2: pass\n",
                  EndsWith("record: socket 2 block 1 page 0: program of a block with a "
                           "factory mark, with a mark or zeros only: allowed\n"
                           "record: socket 2 block 1 page 1: program of a block with a "
                           "factory mark, with a mark or zeros only: allowed\n")));
}

// Scheme 0 erases and programs marked block 1; verify then refuses a budget per chip on the CPU
// engine. The records are the fault that a strict job is for, and the module's error must not hide
// them.
TEST_F(Job, UnderStrictARecordThatIsNotAllowedOutranksAnErrorOfTheModule)
{
    const std::string job = JobPath(IMAGE + "engine = 'cpu'\n"
                                            "[settings]\n'Bad block handling type' = 0\n"
                                            "'Check BB Marker In DataFile' = 0\n"
                                            "'Error bits allowed per chip' = 1\n"
                                            "[socket.2]\nbad_blocks = [1]\n");
    const auto error_and_record =
        AllOf(HasSubstr("\nerror 552 at stdnand:"),
              HasSubstr("record: socket 2 block 1: erase of a block with a factory mark\n"));

    EXPECT_THAT(RunWith({job}), FieldsAre(3, "socket 2: incomplete\n", error_and_record));
    EXPECT_THAT(RunWith({"--strict", job}),
                FieldsAre(4, "socket 2: incomplete\n", error_and_record));
}

// The device allows 80 bad blocks: a part with 81 fails at power-up. Scheme 1 keeps room for 80 on
// every part, so it programs image blocks 0 to 4015 and cuts the rest, whatever a part holds.
TEST_F(Job, APartMayHoldEightyBadBlocksAndSchemeOneProgramsTheBlocksLeft)
{
    // Only image blocks 4015 and 4016 are selected, so the hole before them is never read.
    std::ofstream(folder / "image.bin", std::ios::binary).seekp(4015 * BLOCK)
        << BlockOf('a') << BlockOf('b');
    const auto bad_blocks = [](uint32_t count) {
        std::string list = "bad_blocks = [100";
        for (uint32_t block = 101; block < 100 + count; ++block)
            list += ", " + std::to_string(block);
        return list + "]\n";
    };

    // A program fault in image block 4015 is met; one in 4016 is not, as nothing is written there.
    EXPECT_THAT(Run("image = 'image.bin'\nblocks = [[4015, 4016]]\n" + SKIP + "[socket.1]\n" +
                    bad_blocks(80) + "[socket.2]\n" + bad_blocks(81) +
                    "[socket.3]\nfailing_program = [[4015, 5]]\n"
                    "[socket.4]\nfailing_program = [[4016, 0]]\n"),
                FieldsAre(1,
                          "socket 1: pass\n"
                          "socket 2: fail read at block 0 page 0\n"
                          "socket 3: fail program at block 4015 page 6\n"
                          "socket 4: pass\n",
                          HasSubstr("\nTo many bad blocks on Skt2, need:82 blocks\n")));
}

TEST_F(Job, TheConsoleAndTheProgressAreShownOnlyWhenWanted)
{
    const std::string job = JobPath("operations = ['idcheck']\n" + SKIP + "[socket.1]\n");
    const auto console = HasSubstr("StdNand::PowerDown()\n");
    const auto progress = HasSubstr("\r\x1B[Kidcheck");

    EXPECT_THAT(RunWith({job}).err, AllOf(Not(console), Not(progress)));
    EXPECT_THAT(RunWith({"--console", job}).err, AllOf(console, Not(progress)));
    EXPECT_THAT(RunWith({job}, true).err, AllOf(Not(console), progress, EndsWith("\r\x1B[K")));
}

TEST_F(Job, AFailedSaveLeavesTheOldDumpWholeAndTheOthersAreSaved)
{
    WriteFile("one.nand", BlockOf('x'));
    const std::string job = JobPath(IMAGE + SKIP +
                                    "[socket.1]\nfile = 'one.nand'\nbad_blocks = [9]\n"
                                    "[socket.2]\nfile = 'two.nand'\n");
    const Outcome outcome = RunUnderFileSizeLimit(job, 3 * BLOCK);

    EXPECT_EQ(outcome.status, 2);
    EXPECT_THAT(outcome.err, ContainsRegex("nandsite: cannot write .*one.nand: File too large\n"));
    EXPECT_TRUE(FileHolds("one.nand", BlockOf('x')));
    EXPECT_THAT(Files(),
                ElementsAre(Key("image.bin"), Key("one.nand"), Pair("two.nand", 2 * BLOCK)));
}

// The read comes between the erase and the program: a read that cannot be written past the
// file-size limit is told once, and the parts are still programmed and verified.
TEST_F(Job, AReadThatCannotBeWrittenStopsNoOperation)
{
    const std::string job = JobPath(IMAGE +
                                    "operations = ['idcheck', 'erase', 'read', 'program', "
                                    "'verify']\nread_to = 'back.bin'\n" +
                                    SKIP + "[socket.1]\nfile = 'one.nand'\n[socket.2]\n");
    const Outcome outcome = RunUnderFileSizeLimit(job, 3 * BLOCK);

    EXPECT_THAT(
        outcome,
        FieldsAre(2, "socket 1: pass\nsocket 2: pass\n",
                  ContainsRegex("\nnandsite: cannot write [^\n]*back.bin: File too large\n")));
    EXPECT_EQ(outcome.err.find("back.bin"), outcome.err.rfind("back.bin")) << "told once";
    EXPECT_TRUE(FileHolds("one.nand", BlockOf('a') + BlockOf('b')));
    EXPECT_THAT(Files(), ElementsAre(Key("image.bin"), Key("one.nand")));
}

// The erase has run when the image is found short: the job ends with 2, and the dump holds the
// erased part.
TEST_F(Job, AnImageThatBecomesShorterWhileTheJobRunsEndsItWithTheDumpsSaved)
{
    WriteFile("one.nand", BlockOf('x'));
    const Outcome outcome =
        RunOnCue({"--strict", JobPath(IMAGE + SKIP + "[socket.1]\nfile = 'one.nand'\n")},
                 "\r\x1B[Kprogram", [&] { fs::resize_file(folder / "image.bin", BLOCK); });

    EXPECT_THAT(outcome, FieldsAre(2, "socket 1: incomplete\n",
                                   ContainsRegex("nandsite: cannot read .*image.bin: it has become "
                                                 "shorter\n")));
    EXPECT_THAT(Files(), ElementsAre(Key("image.bin"), Pair("one.nand", 0)));
}

// An image that another program changes while the job runs, after the job found nobody writing
// it: it grows, is rewritten in place, or another file takes its name. The job never passes, and
// says which file changed.
TEST_F(Job, AnImageThatChangesWhileTheJobRunsNeverPasses)
{
    const fs::path image = folder / "image.bin";
    const struct {
        const char* name;
        std::function<void()> change;
    } CASES[] = {
        {"it grows",
         [&] { std::ofstream(image, std::ios::binary | std::ios::app) << BlockOf('c'); }},
        {"it is rewritten in place",
         [&] {
             std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(BLOCK) << BlockOf('c');
         }},
        {"another file takes its name",
         [&] {
             WriteFile("next.bin", BlockOf('a') + BlockOf('b'));
             fs::rename(folder / "next.bin", image);
         }},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        WriteFile("image.bin", BlockOf('a') + BlockOf('b'));
        const Outcome outcome =
            RunOnCue({"--strict", JobPath(IMAGE + SKIP + "[socket.1]\nfile = 'one.nand'\n")},
                     "\r\x1B[Kprogram", [&] {
                         // Later than the job's look at the file by more than a tick of the file
                         // system's clock.
                         usleep(20'000);
                         test.change();
                     });

        EXPECT_THAT(outcome, FieldsAre(2, _,
                                       ContainsRegex("nandsite: cannot read .*/image.bin: it "
                                                     "changed while the job ran\n")));
    }
}

TEST_F(Job, SettingsThatTheModuleDidNotUseAreNamed)
{
    const Outcome outcome = Run("operations = ['idcheck']\n" + SKIP +
                                "'Skip free pages' = 1\n'Verify Level' = '50'\n[socket.1]\n");

    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.err, HasSubstr("did not use the setting \"Skip free pages\"\n"));
    EXPECT_THAT(outcome.err, HasSubstr("did not use the setting \"Verify Level\"\n"));
    EXPECT_THAT(outcome.err, Not(HasSubstr("Bad block handling type")));

    // Where the misspelling ends the job, the note says why. The job ended before the module came
    // to the other setting.
    EXPECT_THAT(Run("operations = ['idcheck']\n[settings]\n'Bad block handling type' = '1'\n"
                    "'Verify Level' = 100\n[socket.1]\n"),
                FieldsAre(3, "socket 1: incomplete\n",
                          EndsWith("Missing parameter: Bad block handling type\n"
                                   "nandsite: note: the module did not use the setting \"Bad "
                                   "block handling type\"\n"
                                   "nandsite: note: the module had not read the setting \"Verify "
                                   "Level\" when the job ended\n")));
}

// Scheme 95 reads "EPIAInf1" as a text, when it is built. Given a number, the setting is not used;
// that the job ends with the first erase does not make it one that had not been read.
TEST_F(Job, ATextSettingThatTheModuleAskedForIsNotNotedAsUnread)
{
    const std::string job =
        "operations = ['erase']\nblocks = [[0, 19]]\n[settings]\n"
        "'Bad block handling type' = 95\n'UBA area: Start block' = 0\n"
        "'Unlocked area: Start block' = 8\n'RBA area: Start block' = 4000\n"
        "'RBA area: Number of blocks' = 96\n'NumOfPartEntry' = 1\n'Partition 1 ID' = 0\n"
        "'Partition 1 Attribute' = 2\n'Partition 1 Start' = 0\n'Partition 1 Length' = 4000\n"
        "'EPIAID' = 1\n'EPIASize' = 512\n'EPIAInf1' = 7\n[socket.1]\nfailing_erase = [0]\n";

    EXPECT_THAT(Run(job), FieldsAre(1, "socket 1: fail erase at block 0 page 0\n",
                                    EndsWith("\nnandsite: note: the module did not use the "
                                             "setting \"EPIAInf1\"\n")));
}

// A job that ends for want of a setting is told of one that it has under nearly that name: the
// same but for case, or for one or two letters.
TEST_F(Job, ASettingOfNearlyTheNameThatTheModuleAskedForIsNamed)
{
    const std::string idcheck = "operations = ['idcheck']\n[settings]\n";
    const std::string mark = "\nnandsite: note: the module asked for \"Bad block handling type\"; "
                             "the job has ";
    const struct {
        std::string settings;
        int status;
        std::string note; // none where empty
    } CASES[] = {
        {"'Bad Block Handling Type' = 1", 3, mark + "\"Bad Block Handling Type\"\n"},
        {"'Bad block handling typ' = 1", 3, mark + "\"Bad block handling typ\"\n"},
        {"'Bad blok handlng type' = 1", 3, mark + "\"Bad blok handlng type\"\n"},
        {"'BAD BLOCKS HANDLING TYPES' = 1", 3, mark + "\"BAD BLOCKS HANDLING TYPES\"\n"},
        {"'Bad blk handlng type' = 1", 3, ""},
        {"'Bad block handling type' = '1'", 3, ""},
        // It ended for a scheme that is not there, or it did not end early.
        {"'Bad block handling type' = 9999\n'Bad Block Handling Type' = 1", 3, ""},
        {"'Bad block handling type' = 1\n'Verify Levle' = 100", 0, ""},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.settings);
        const Outcome outcome = Run(idcheck + test.settings + "\n[socket.1]\n");
        EXPECT_EQ(outcome.status, test.status);
        if (test.note.empty())
            EXPECT_THAT(outcome.err, Not(HasSubstr("asked for")));
        else
            EXPECT_THAT(outcome.err,
                        HasSubstr("Missing parameter: Bad block handling type" + test.note));
    }

    // Nor is a setting that the module has read a misspelling of the one that it lacks.
    const std::string partitions =
        "'Bad block handling type' = 95\n'UBA area: Start block' = 0\n"
        "'Unlocked area: Start block' = 8\n'RBA area: Start block' = 4000\n"
        "'RBA area: Number of blocks' = 96\n'NumOfPartEntry' = 2\n'Partition 1 ID' = 0\n"
        "'Partition 1 Attribute' = 2\n'Partition 1 Start' = 0\n'Partition 1 Length' = 8\n"
        "'Partition 2 ID' = 8\n'Partition 2 Attribute' = 1\n'Partition 2 Length' = 3992\n";
    EXPECT_THAT(
        Run(idcheck + partitions + "[socket.1]\n").err,
        AllOf(HasSubstr("Missing parameter: Partition 2 Start\n"), Not(HasSubstr("asked for"))));
    EXPECT_THAT(Run(idcheck + partitions + "'Partition 2 Strat' = 8\n[socket.1]\n").err,
                HasSubstr("Missing parameter: Partition 2 Start\nnandsite: note: the module "
                          "asked for \"Partition 2 Start\"; the job has \"Partition 2 Strat\"\n"));
}

TEST_F(Job, AnInterruptPowersDownAndSavesWhatWasProgrammed)
{
    std::string image = BlockOf('a');
    image.resize(16 * BLOCK, '\xFF');
    WriteFile("image.bin", image + BlockOf('b'));
    const std::string job = JobPath("image = 'image.bin'\nblocks = [[0, 0], [16, 16]]\n" + SKIP +
                                    "[socket.1]\nfile = 'one.nand'\n");

    const Outcome outcome =
        RunOnCue({"--console", "--strict", job}, "program: block 16", [] { std::raise(SIGINT); });

    EXPECT_THAT(outcome, FieldsAre(130, "socket 1: incomplete\n",
                                   AllOf(HasSubstr("StdNand::PowerDown()\n"),
                                         HasSubstr("nandsite: the job was interrupted\n"))));
    EXPECT_TRUE(FileHolds("one.nand", BlockOf('a')));
    EXPECT_THAT(Files(), ElementsAre(Key("image.bin"), Key("one.nand")));
}

// A job in the background of a script, or under nohup, was left these signals ignored by its
// parent: a Ctrl-C meant for the foreground must not stop its parts.
TEST_F(Job, ASignalThatTheParentLeftIgnoredDoesNotInterrupt)
{
    const std::string job = JobPath(IMAGE + SKIP + "[socket.1]\nfile = 'one.nand'\n");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(folder / "one.nand");
        const auto before = std::signal(signal, SIG_IGN);
        const Outcome outcome =
            RunOnCue({"--strict", job}, "\r\x1B[Kprogram", [=] { std::raise(signal); });
        const auto after = std::signal(signal, before);

        EXPECT_THAT(outcome, FieldsAre(0, "socket 1: pass\n", Not(HasSubstr("interrupted"))));
        EXPECT_TRUE(FileHolds("one.nand", BlockOf('a') + BlockOf('b')));
        EXPECT_EQ(after, SIG_IGN);
    }
}

} // namespace
