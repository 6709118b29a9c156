// What cannot be run gets one clear line and status 2, and no file is touched.
#include "tests/site/runner/RunnerTest.h"

using namespace testing;

namespace {

// Feeds the runner job files and command lines that it must refuse, and checks the status, the
// output and the error text of each refusal. The refusals all go through ExpectRefused, so one
// place sets their common form. JobFiles runs its table of jobs in one folder and compares the
// folder's files after each, then tries cases that the table cannot express, which reuse what was
// laid before. The last test is the counterpart: options that succeed without a job.
class BadInput : public RunnerTest {
protected:
    // The message is a regular expression searched for in the error text, not the whole text. A
    // row may therefore give only a part of it, and must escape a backslash that it expects to
    // see.
    static void ExpectRefused(const Outcome& outcome, const std::string& message)
    {
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_THAT(outcome.err, AllOf(StartsWith("nandsite: "), ContainsRegex(message)));
        // Ending in a newline and holding just one means exactly one whole line. A key with a raw
        // newline, as in the "a\nb" row, would break this if it were not shown as \x0A. An
        // expected message that ends in a newline also proves that nothing follows it.
        EXPECT_THAT(outcome.err, AllOf(EndsWith("\n"), Contains('\n').Times(1)));
    }
};

TEST_F(BadInput, JobFiles)
{
    // A job is `top`, two lines that give socket 4 a dump, and `tables`.
    const struct {
        // Stands before the first table header, so its keys belong to the job itself.
        const char* top;
        // Follows socket 4's `file` line, so keys without a header of their own still belong to
        // socket 4: `id = [1]` is reported as socket.4.id.
        const char* tables;
        const char* message;
    } CASES[] = {
        {"engine = ", "", "job.toml:1: .*expected value"},
        {"imag = 'image.bin'", "", "job.toml:1: imag: unknown key"},
        {"[!]", "", "job.toml:1: .*expected bare key"},
        {R"("a\nb\u001Bc\u009Bdé" = 1)", "",
         R"(job.toml:1: a\\x0Ab\\x1Bc\\xC2\\x9Bdé: unknown key)"},
        {R"("a\u0000b" = 1)", "", "job.toml:1: a: a key cannot hold a zero character"},
        // The parser cannot be trusted with a character that is not ASCII outside quotes; in a
        // string, a comment or a byte-order mark, one is welcome.
        {"a = 1\nb = é", "", "job.toml:2: \"é\" outside quotes: a job file holds ASCII only"},
        {"\xEF\xBB\xBF# é\nimag = 'ü'", "", "job.toml:2: imag: unknown key"},
        {"image = 5", "", "job.toml:1: image: expected a text"},
        {"image = ''", "", "job.toml:1: image: expected a file name"},
        {"image = 'absent.bin'", "", "job.toml:1: image: cannot read .*absent.bin: No such file"},
        {"image = '.'", "", "job.toml:1: image: cannot read .*not a regular file"},
        {"image = 'huge.bin'", "", "job.toml:1: image: .*huge.bin is larger than the part"},
        {"", "", "job.toml: image: missing"},
        {"operations = ['read']", "", "job.toml: read_to: missing"},
        {"operations = 'erase'", "", "job.toml:1: operations: expected a list"},
        {"operations = ['burn']", "", "job.toml:1: operations: \"burn\" is not one of idcheck, "},
        {"engine = 'dma'", "", "job.toml:1: engine: \"dma\" is not one of cpu, sequencer, stream"},
        {"blocks = [0, 9]", "", "job.toml:1: blocks: expected a list like"},
        {"blocks = [[9, 8]]", "", "job.toml:1: blocks: .*ends before it starts"},
        {"blocks = [[0, 4096]]", "", "job.toml:1: blocks: last block 4096 is out of range"},
        {"blocks = []", "", "job.toml:1: blocks selects no block"},
        {"operations = ['read']\nread_to = 'no/back.bin'", "",
         "job.toml:2: read_to: cannot write .*no/back.bin: No such file"},
        {"read_to = 'job.toml'", "", "job.toml:1: read_to: .*already in use as the job file"},
        {"image = 'image.bin'\nread_to = './image.bin'", "",
         "job.toml:2: read_to: .*in use as image"},
        {"settings = 1", "", "job.toml:1: settings: expected a table"},
        // A key or a table given twice is named as the other faults are, whatever its quotes.
        {"", "[settings]\n\"Bad block handling type\" = 1\n'Bad block handling type' = 2",
         "job.toml:6: settings.Bad block handling type: already given on line 5"},
        {"", "[settings]\n\"é\\u001B\" = 1\n  \"é\\u001B\" = 2",
         R"(job.toml:6: settings.é\\x1B: already given on line 5)"},
        {"settings = {'a b' = 1, \"a b\" = 2}", "",
         "job.toml:1: settings.a b: already given on line 1"},
        {"settings = {}\nsettings.'a b' = 1", "",
         "job.toml:2: settings.a b: settings is already given on line 1"},
        {"", "[socket.1]\n[ socket . \"1\" ]\nid = [1]",
         "job.toml:5: socket.1: already given on line 4"},
        // The header's fault is found at the line after it; the rest of the job file and strings
        // that end on the key's line or in extra quotes do not change which key it is.
        {"", "[settings]\nx = 1\n[settings.x.y]\nz = 2",
         "job.toml:6: settings.x.y: settings.x is already given on line 5"},
        {"settings = {a = 1, a = 2}\nsettings = 3", "",
         "job.toml:1: settings.a: already given on line 1"},
        {"settings = {a = \"\"\"x\nz = 1 \"\"\", a = 2}", "",
         "job.toml:2: settings.a: already given on line 1"},
        {"settings = {a = '''x'''', b = 1, b = 2}", "",
         "job.toml:1: settings.b: already given on line 1"},
        // A job file that gives the key that stands in for the refused one is told no wrong key.
        {"", "[settings]\n\"\\u0000 stands in\" = 1\na = 1\na = 2",
         "job.toml:7: a key given twice\n"},
        {"", "[settings]\nx = 4294967296",
         "job.toml:5: settings.x: value 4294967296 is out of range"},
        {"", "[settings]\nx = -1", "job.toml:5: settings.x: value -1 is out of range"},
        {"", "[settings]\nx = true", "job.toml:5: settings.x: expected a whole number"},
        {"", "[socket.5]", "job.toml:4: socket.5: \"5\" is not one of 1, 2, 3, 4"},
        {"", "[socket.1]\nbad = [1]", "job.toml:5: socket.1.bad: unknown key"},
        {"operations = ['idcheck']", "[socket.1]\nfile = 'huge.bin'",
         "job.toml:5: socket.1.file: .*huge.bin is larger than the part"},
        {"operations = ['idcheck']", "[socket.1]\nfile = 'no/../new.nand'",
         "job.toml:5: socket.1.file: cannot write .*no/../new.nand: No such file"},
        {"", "[socket.1]\nfile = 'new.nand'", "socket.4.file: .*already in use as socket.1.file"},
        {"operations = ['idcheck']\nread_to = 'nowhere/x.nand'",
         "[socket.1]\nfile = 'nowhere/x.nand'",
         "job.toml:6: socket.1.file: .*nowhere/x.nand is already in use as read_to"},
        {"", "bad_blocks = [\n1,\n4096]", "job.toml:6: socket.4.bad_blocks: block 4096 is out"},
        {"", "id = [1]", "job.toml:4: socket.4.id: expected at least"},
        {"", "id = [1, 256]", "job.toml:4: socket.4.id: ID byte 256 is out of range"},
        {"", "failing_erase = [1.5]", "job.toml:4: socket.4.failing_erase: expected a whole"},
        {"", "failing_program = [[1, 64]]", "job.toml:4: socket.4.failing_program: page 64 is out"},
        {"", "flipped_bits = [[1, 2, 3]]",
         "job.toml:4: socket.4.flipped_bits: expected a list like"},
        {"", "flipped_bits = [[0, 0, 2112, 0]]", "job.toml:4: .*byte 2112 is out of range"},
        {"", "flipped_bits = [[0, 0, 0, 8]]", "job.toml:4: .*bit 8 is out of range"},
    };
    WriteFile("image.bin", "data");
    WriteFile("huge.bin", "");
    // One byte more than 4096 blocks of 64 pages of 2112 bytes: 553648128 + 1. The same limits
    // make block 4096, page 64 and byte 2112 the first ones out of range in the table. The file
    // has to exist before it can be resized.
    std::filesystem::resize_file(folder / "huge.bin", 4096 * 64 * 2112 + 1);
    // Taken once the files above exist and before the first run. Every job below names new.nand,
    // which is not among them, so a refusal that came after creating the dump would show.
    const auto files = Files();

    for (const auto& test : CASES) {
        const std::string job =
            std::string(test.top) + "\n[socket.4]\nfile = 'new.nand'\n" + test.tables;
        SCOPED_TRACE(job);
        ExpectRefused(Run(job), test.message);
        EXPECT_EQ(Files(), files);
    }
    // Stands apart because every row of the table is given a socket.
    ExpectRefused(Run("image = 'image.bin'"), "job.toml: socket: missing");

    // A dangling link, as absent.bin is never made. It is laid after the loop because it would
    // change the list of files compared there.
    std::filesystem::create_symlink("absent.bin", folder / "link.bin");
    ExpectRefused(Run("operations = ['read']\nread_to = 'link.bin'\n[socket.1]"),
                  "job.toml:2: read_to: .*a link to a file that does not exist");
    // Whichever use is taken first, the other is no other job's.
    for (const char* order : {"read_to = 'link.bin'\n[socket.1]\nfile = 'absent.bin'",
                              "read_to = 'absent.bin'\n[socket.1]\nfile = 'link.bin'"}) {
        // Both names lead to one file that does not exist yet, so there is no existing file to
        // compare. The clash is reported even where read_to is the link that is refused on its own
        // above.
        ExpectRefused(Run(std::string("operations = ['read']\n") + order),
                      "job.toml:4: socket.1.file: .* is already in use as read_to");
    }
    // Creating a file through the link would have made its target.
    EXPECT_FALSE(std::filesystem::exists(folder / "absent.bin"));

    std::string deep_key = "a";
    // Gives 200001 parts on one line. Code that recursed once for each part could run out of stack
    // instead of answering with a message.
    for (int depth = 0; depth < 200'000; ++depth)
        deep_key += ".a";
    ExpectRefused(Run(deep_key + " = 1"), "job.toml: too many dots");
}

// The arguments are judged before any file is read: a.toml is not made here, yet the complaint is
// about the count or the option.
TEST_F(BadInput, CommandLines)
{
    ExpectRefused(RunWith({}), "expected one job file; usage: ");
    ExpectRefused(RunWith({"a.toml", "b.toml"}), "expected one job file");
    ExpectRefused(RunWith({"--quick", "a.toml"}), "unknown option --quick");
    ExpectRefused(RunWith({folder / "absent.toml"}), "cannot read .*absent.toml");
    // The byte 9B alone is not valid UTF-8 and is shown as an escape, while C3 A9 is a valid é and
    // stays as it is.
    ExpectRefused(RunWith({folder / "\x9B\xC3\xA9.toml"}), R"(cannot read .*/\\x9Bé.toml)");
}

TEST_F(BadInput, HelpAndVersionNeedNoJob)
{
    // FieldsAre goes by position, so it relies on Outcome holding status, out and err in that
    // order. Unlike a refusal, the text is on standard output and the error text is empty.
    EXPECT_THAT(RunWith({"--help"}), FieldsAre(0, StartsWith("usage: nandsite"), ""));
    EXPECT_THAT(RunWith({"--version"}), FieldsAre(0, MatchesRegex("nandsite [0-9.]+\n"), ""));
}

} // namespace
