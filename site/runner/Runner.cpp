#include "site/runner/Runner.h"

#include "site/firmware/Site.h"
#include "site/runner/Dump.h"
#include "site/runner/Files.h"
#include "site/runner/JobFile.h"
#include "site/runner/Log.h"
#include "site/runner/Misuse.h"
#include "site/runner/NearNames.h"
#include "site/runner/Signals.h"

#include <bit>
#include <set>

namespace site {
namespace {

constexpr const char* USAGE = "usage: nandsite [--console] [--strict] JOB.toml";
constexpr const char* HELP = R"(
Runs a NAND programming job on a simulated site with four sockets. Prints a verdict
for each socket on standard output, and the event log on standard error, followed by
what the parts and the FPGA recorded against the module ("record: ...").

  --console  also show the module's debug console
  --strict   fail the job with status 4 for any record that is not allowed
  --help     show this text
  --version  show the version

A small job file; README.md has all the keys:

  image = "firmware.bin"
  [settings]
  "Bad block handling type" = 1
  [socket.1]
  bad_blocks = [3, 17]

Exit status: 0 every socket passed, 1 a socket failed, 2 the job is unusable or a file
cannot be written, 3 the module raised an error, 4 with --strict a record that is not
allowed, 130 interrupted.
)";

// One plain line, whatever a file name or a key may hold.
void Complain(Log& log, std::string_view text)
{
    log.Line("nandsite: " + Printable(text));
}

// What goes wrong with a file is told with where the job file names it.
void NamedAt(const std::string& where, const std::function<void()>& step)
{
    try {
        step();
    } catch (const JobError& error) {
        throw JobError(where + ": " + error.what());
    }
}

class JobRun {
public:
    JobRun(JobFile job, Log& log, bool show_console, bool strict)
        : m_job(std::move(job)), m_files(TakeFiles(m_job)), m_log(log),
          m_site(Configure(show_console)), m_strict(strict)
    {
        Firmware& firmware = m_site.firmware;
        firmware.settings = m_job.settings;
        firmware.on_setting_asked = [this](std::string_view name) { m_asked.emplace(name); };
        firmware.Select(m_job.blocks);
        firmware.stop_button = SignalGuard::Interrupted;
        firmware.on_event = [&log](std::string_view entry) { log.Line(entry); };
        if (!m_job.image.empty())
            firmware.image = m_image = std::make_shared<FileImage>(m_job.image);
        for (const auto& [number, socket] : m_job.sockets)
            InsertPart(SocketIndex(number), socket);
    }

    ExitStatus Run(std::ostream& out)
    {
        NoteFiles();
        Attempt([&] { m_site.RunJob(m_job.operations); });
        const JobResult result = m_site.Result();
        if (result.error)
            m_log.Line(ToString(*result.error));
        NoteNearNames(result);
        NoteUnusedSettings(result);
        if (m_image)
            Attempt([&] { m_image->CheckUnchanged(); });
        SaveFiles();
        m_log.Progress("");

        for (const auto& [number, socket] : m_job.sockets)
            out << "socket " << number << ": " << result.verdicts[SocketIndex(number)] << '\n';
        if (!out.flush())
            Trouble("cannot write to standard output");
        ListMisuses();
        if (SignalGuard::Interrupted())
            Complain(m_log, "the job was interrupted");
        return StatusOf(result);
    }

private:
    // All are held before any is touched, so that a job that another one holds a file of is
    // refused at once instead of having its results replaced, or the sockets' dumps split between
    // the two. Then each is begun where it will be written, before the first operation, so that
    // a job whose results could not be saved does not run.
    static std::map<std::filesystem::path, OutputFile> TakeFiles(const JobFile& job)
    {
        std::map<std::filesystem::path, OutputFile> files;
        for (const auto& named : job.written) {
            const std::filesystem::path& path = named.first;
            NamedAt(named.second, [&] { files.try_emplace(path, path); });
        }
        for (auto& taken : files) {
            OutputFile& file = taken.second;
            NamedAt(job.written.at(taken.first), [&] { file.BeginReplacement(); });
        }
        return files;
    }

    SiteConfig Configure(bool show_console)
    {
        return {
            .engine = m_job.engine,
            .on_console =
                [this, show_console](std::string_view text) {
                    if (show_console)
                        m_log.Raw(text);
                },
            .on_read = [this](uint64_t offset, Bytes window) { KeepRead(offset, window); },
            .on_progress =
                [this](Operation operation, uint32_t block) {
                    m_log.Progress(std::string(NameOf(operation)) +
                                   (block == 0 ? "" : ": block " + std::to_string(block)));
                },
        };
    }

    // An empty image may be a read that a killed job did not finish, or one that another job holds
    // through a view of the folder whose holds this job does not see. What the job reads is whole
    // only as far as the kernel can tell.
    void NoteFiles()
    {
        for (const auto& [path, file] : m_files) {
            if (!file.Unheld().empty())
                Complain(m_log, "note: " + path.string() +
                                    " is not held against other jobs: " + file.Unheld());
        }
        const auto note_unseen = [this](const std::string& what, const std::string& why) {
            if (!why.empty())
                Complain(m_log, "note: the kernel cannot tell whether another program is writing " +
                                    what + ": " + why);
        };
        if (m_image)
            note_unseen("the image " + m_job.image.string(), m_image->UnseenWriters());
        for (const auto& [number, socket] : m_job.sockets) {
            if (!socket.file.empty() && m_files.at(socket.file).Exists())
                note_unseen(socket.file.string(), m_files.at(socket.file).UnseenWriters());
        }
        if (m_image && m_image->Size() == 0)
            Complain(m_log, "note: the image " + m_job.image.string() +
                                " is empty, as a job that was killed, or one that another view "
                                "of its folder hides, leaves a file that it has not yet read "
                                "into; its pages are programmed blank");
    }

    // The marks come last, so that they also hold for a part that has a dump.
    void InsertPart(uint32_t index, const SocketPlan& socket)
    {
        NandPart& part = m_site.Insert(index, socket.part);
        if (!socket.file.empty() && m_files.at(socket.file).Exists())
            NamedAt(m_job.written.at(socket.file),
                    [&] { LoadDump(m_files.at(socket.file), part); });
        for (const uint32_t block : socket.bad_blocks)
            part.MarkBad(block);
    }

    // An error for want of a setting names it, as "Missing parameter: Bad block handling type" or
    // in a scheme's own words. A job that has a setting of nearly that name, which the module did
    // not read, was most likely meant to have it.
    void NoteNearNames(const JobResult& result)
    {
        if (!result.error)
            return;
        const std::string error = ToString(*result.error);
        const std::set<std::string>& found = m_site.firmware.settings_found;
        for (const std::string& asked : m_asked) {
            if (found.contains(asked) || error.find(asked) == std::string::npos)
                continue;
            for (const auto& [name, setting] : m_job.settings) {
                if (!found.contains(name) && NearlyNamed(name, asked))
                    Complain(m_log, "note: the module asked for \"" + asked + "\"; the job has \"" +
                                        name + '"');
            }
        }
    }

    // The module passes over a misspelt name, or a number in quotes, without a word. An error or
    // a stop leaves no socket passed, as do sockets that all fail, and each may end the job before
    // the module comes to a setting that it would have read.
    void NoteUnusedSettings(const JobResult& result)
    {
        const bool ended_early = result.Passed() == 0;
        for (const auto& [name, setting] : m_job.settings) {
            if (m_site.firmware.settings_found.contains(name))
                continue;
            if (ended_early && !m_asked.contains(name))
                Complain(m_log, "note: the module had not read the setting \"" + name +
                                    "\" when the job ended");
            else
                Complain(m_log, "note: the module did not use the setting \"" + name + '"');
        }
    }

    // Only the job's last read counts: the file starts anew when the windows do. A read that cannot
    // be written, past a file-size limit or on a full disk, is told once and stops no operation:
    // the parts, which the job is for, still get all of them.
    void KeepRead(uint64_t offset, Bytes window)
    {
        OutputFile& file = m_files.at(m_job.read_to);
        if (file.Failed())
            return;
        Attempt([&] {
            if (offset < file.Size())
                file.Restart();
            file.Write(offset, window);
        });
    }

    // A file that cannot be written is no reason to lose the others.
    void SaveFiles()
    {
        m_log.Progress("saving");
        for (const auto& [number, socket] : m_job.sockets) {
            const NandPart& part = m_site.Part(SocketIndex(number));
            if (const auto& file = socket.file; !file.empty())
                Attempt([&] { SaveDump(part, m_files.at(file)); });
        }
        if (!m_job.read_to.empty())
            Attempt([&] { SaveRead(); });
    }

    void ListMisuses()
    {
        uint32_t sockets = 0;
        for (const auto& [number, socket] : m_job.sockets)
            sockets |= 1u << SocketIndex(number);
        m_misuses = MisusesOf(m_site, sockets);
        for (const std::string& line : MisuseLines(m_misuses))
            m_log.Line(line);
    }

    void SaveRead()
    {
        OutputFile& file = m_files.at(m_job.read_to);
        if (file.Failed())
            return; // and said so
        const std::optional<uint32_t> source = m_site.ReadSource();
        if (!source)
            return Complain(m_log,
                            "no complete read: " + m_job.read_to.string() + " is not written");
        file.Commit();
        m_log.Line("Read socket " + std::to_string(SocketNumber(*source)) + " into " +
                   Printable(m_job.read_to.string()));
    }

    void Attempt(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const JobError& error) {
            Trouble(error.what());
        }
    }

    void Trouble(const std::string& text)
    {
        Complain(m_log, text);
        m_file_trouble = true;
    }

    ExitStatus StatusOf(const JobResult& result) const
    {
        if (m_file_trouble)
            return EXIT_UNUSABLE;
        if (SignalGuard::Interrupted())
            return EXIT_INTERRUPTED;
        if (m_strict && AnyForbidden(m_misuses))
            return EXIT_MISUSE_RECORDED;
        if (result.error)
            return EXIT_MODULE_ERROR;
        const size_t passed = std::popcount(result.Passed());
        return passed == m_job.sockets.size() ? EXIT_ALL_PASSED : EXIT_SOCKET_FAILED;
    }

    const JobFile m_job;
    std::map<std::filesystem::path, OutputFile> m_files; // by the job's path; the last to go
    Log& m_log;
    Site m_site;
    std::shared_ptr<const FileImage> m_image; // what the sockets are programmed with, if any
    const bool m_strict;
    std::set<std::string, std::less<>> m_asked; // settings that the module asked for
    std::vector<Misuse> m_misuses;
    bool m_file_trouble = false;
};

struct CommandLine {
    std::vector<std::string> job_files;
    bool console = false;
    bool strict = false;
    bool help = false;
    bool version = false;
};

CommandLine ParseArguments(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (const std::string& argument : arguments) {
        if (argument == "--console")
            line.console = true;
        else if (argument == "--strict")
            line.strict = true;
        else if (argument == "--help")
            line.help = true;
        else if (argument == "--version")
            line.version = true;
        else if (argument.starts_with('-'))
            throw JobError("unknown option " + argument + "; " + USAGE);
        else
            line.job_files.push_back(argument);
    }
    return line;
}

ExitStatus Obey(const CommandLine& line, std::ostream& out, Log& log)
{
    if (line.help || line.version) {
        out << (line.help ? std::string(USAGE) + '\n' + HELP : "nandsite " NANDSITE_VERSION "\n");
        return EXIT_ALL_PASSED;
    }
    if (line.job_files.size() != 1)
        throw JobError(std::string("expected one job file; ") + USAGE);

    const SignalGuard signals;
    return JobRun(ReadJobFile(line.job_files.front()), log, line.console, line.strict).Run(out);
}

} // namespace

ExitStatus RunNandsite(const std::vector<std::string>& arguments, std::ostream& out,
                       std::ostream& err, bool err_is_terminal)
{
    Log log(err, err_is_terminal);
    try {
        return Obey(ParseArguments(arguments), out, log);
    } catch (const std::exception& error) {
        Complain(log, error.what());
        return EXIT_UNUSABLE;
    }
}

} // namespace site
