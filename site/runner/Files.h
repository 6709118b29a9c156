// The files of a job. Whatever goes wrong with one is a JobError that names it as the job does.
#pragma once

#include "site/firmware/Image.h"
#include "site/runner/GivenBytes.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <sys/types.h>

namespace site {

// The job is unusable, or one of its files is. The text is one line, for the user.
struct JobError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void CannotRead(const std::filesystem::path& path, const char* reason);
[[noreturn]] void CannotWrite(const std::filesystem::path& path, const char* reason);

// An open file descriptor, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int number = -1) : m_number(number) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : m_number(std::exchange(other.m_number, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Number() const { return m_number; }
    bool IsOpen() const { return m_number >= 0; }
    // Hands the descriptor on, no longer closed here.
    int Release() { return std::exchange(m_number, -1); }

private:
    int m_number;
};

// Which file a name stands for: two names of one file, by links or another spelling, are one.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// Opens a name of the folder, but not a file system mounted on it, which is refused with EXDEV
// before the kernel asks that file system anything: a mount that another user made there may be
// served by a daemon that never answers. A link at the end is not followed: with O_PATH and
// O_NOFOLLOW the link itself is opened, else it is refused with ELOOP. Where the kernel lacks
// openat2 (before 5.6, under an emulator, behind a filter), the mount of what the name leads to is
// read from /proc and compared with the folder's; where /proc cannot be read either, nothing is
// opened: -1 with ENOSYS. O_CREAT is not for it. An open that a signal cuts short is made again.
int OpenWithinMount(int folder, const std::string& name, int flags);

// Opens, with the flags, the regular file that a descriptor found (one of O_PATH that looked at
// it, or one open already, to open it again otherwise), through that descriptor (/proc/self/fd), so
// that what was looked at is what is opened, whatever the name leads to now. Where /proc is
// missing, and only there (an ENOENT that the file system answers is answered as it is), the name
// that was looked at is opened again, never waiting on a FIFO nor taking a terminal (the flags must
// hold O_NONBLOCK and O_NOCTTY): a name of the folder as OpenWithinMount opens it, without
// following a link, or a path as the kernel resolves it, as the look did; what it opened is kept
// only where it is the file that was looked at, else nothing is, with ENOENT. So without /proc, a
// file put under the name at that instant is opened, and closed again. An open that a signal cuts
// short is made again.
Descriptor OpenLookedAt(int found, int folder, const std::string& name, int flags);
Descriptor OpenLookedAt(int found, const std::filesystem::path& path, int flags);

// {0, 0}, which names no file, with errno, where the kernel cannot tell (for want of memory).
FileId IdOf(int descriptor);

// What a name of a folder names, found as OpenWithinMount finds it.
struct NameAt {
    std::optional<FileId> file;
    // Where there is no file: ENOENT where nothing bears the name, EXDEV where a file system is
    // mounted on it; any other error kept the job from finding out, and says nothing of the file.
    int error = 0;

    // True only where the name certainly names that file: `!=` is true also where the job could
    // not find out.
    bool operator==(const FileId& id) const { return file == id; }
    // True only where the name certainly names another file than that, or none.
    bool NamesOtherThan(const FileId& id) const
    {
        return file ? *file != id : error == ENOENT || error == EXDEV;
    }
};

// Never throws, so that a destructor may ask. Where the job has no descriptor to spare, the name is
// looked at without one, as statx does when told not to ask the file system for fresh answers
// (which FUSE and network file systems then do not ask their daemon or server for); only where
// that cannot tell either is the answer a shortage (EMFILE, ENFILE, ENOMEM).
NameAt IdAt(int folder, const std::string& name) noexcept;

// Where a path leads as the kernel resolves it: its folder, opened, and the name there, with a
// link at its end followed to the file that it leads to, where the kernel would follow it for the
// job's user (not another user's in a shared folder). Every folder on the way must exist, so
// that "nowhere/../x.nand" is refused as "nowhere/x.nand" is, and a link that leads nowhere is
// refused, unless the caller only asks where it leads; so is a name that a file system is mounted
// on, which is not entered. A path that ends in a folder, as "x/" does, names that folder. Throws
// JobError, as "cannot write".
struct Place {
    Descriptor folder; // O_PATH: it only serves to reach the name
    std::string name;
};
enum class Dangling { REFUSED, WHERE_IT_LEADS };
Place Locate(const std::filesystem::path& path, Dangling dangling = Dangling::REFUSED);

// What a path names, as the kernel resolves it: the file, or where a file of that name would be,
// also where a link leads that leads nowhere yet, since another use of the job may make that
// file; a name with a file system mounted on it is the folder and the name. Empty where it cannot
// be resolved; opening it then says why. Throws JobError where the job lacked descriptors or
// memory to find out, which says nothing of the path.
using PlaceId = std::pair<FileId, std::string>; // the file and no name, or the folder and the name
std::optional<PlaceId> IdentifyPlace(const std::filesystem::path& path);

// What a file held when it was looked at: a write, a truncation or a change of its name's file
// shows in one of them.
struct FileStamp {
    FileId id;
    uint64_t size = 0;
    int64_t modified_seconds = 0;
    uint32_t modified_nanoseconds = 0;
    int64_t changed_seconds = 0;
    uint32_t changed_nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// An image or a dump that stays in its file, and so takes no memory.
class FileImage final : public Image {
public:
    // Whether the kernel is asked for the processes that have the file open for writing, as it is
    // for what the job programs.
    enum class Writers { ASKED, UNASKED };

    // Only a regular file, and only one that was looked at before it was opened: opening a FIFO
    // releases its writer, and opening a device may act on it. Never a file that another job or
    // program is still writing, nor the empty file by which another job holds a name that did not
    // exist; where the writers are asked for, never a file that another process of the machine has
    // open for writing, as far as the kernel can tell.
    explicit FileImage(std::filesystem::path path, Writers writers = Writers::ASKED);
    // The file of an open descriptor, which it takes: one that the job holds itself, such as its
    // dump, whose hold stays as it is.
    FileImage(Descriptor file, std::filesystem::path shown);

    uint64_t Size() const override { return m_size; }
    void Read(uint64_t offset, std::span<uint8_t> out) const override;

    // Refuses a file that another process of the machine has open for writing, as far as the
    // kernel can tell, and keeps why it cannot where it cannot. Of a file that the job holds
    // itself, the hold is not asked whether another job holds it.
    void AskForWriters(bool held_by_the_job);
    // Why the kernel could not tell whether another process writes the file; empty where it could,
    // or where it was not asked.
    const std::string& UnseenWriters() const { return m_unseen; }

    // Throws JobError where what was read of the file may not be what it holds now: its size or
    // times changed, or its name names another file; or, where it was opened by its path and the
    // kernel could not tell whether another program writes it (UnseenWriters), a read of it
    // afresh gives other bytes than one that the job made, or one read gave others on another try.
    // Not where it was not read, or where a read found it shorter, which said so.
    void CheckUnchanged() const;

private:
    // Whether the file, opened afresh, has the size that the job found, asked of its file system,
    // and gives each stretch that the job read as each read of it gave it. Throws JobError where
    // it cannot tell.
    bool GivenAgain() const;
    // How many bytes of a stretch lie within the file, as the job found its size.
    uint64_t InFile(uint64_t offset, uint64_t length) const;

    std::filesystem::path m_path;
    Descriptor m_file;
    uint64_t m_size = 0;
    FileStamp m_stamp;
    std::string m_unseen;
    // Where the times cannot show a change: a FUSE or network volume keeps them as its daemon or
    // server last told, and a writer that was writing when the job looked may write again within
    // a tick of the file system's clock.
    mutable std::optional<GivenBytes> m_given;
    mutable bool m_read = false;
    mutable bool m_shortened = false;
};

class NewFile;

// A file that the job writes, named once when the job starts and held against every other job
// until it is destroyed. Its folder is kept open and every later step goes through it, so that
// neither a link nor a folder re-pointed while the job runs sends a load or a save anywhere else.
//
// The hold is the file system's: an exclusive flock on the file itself, which is made empty where
// it is missing and removed again if the job does not save it. So it reaches every job that can
// open the file, whatever namespace or container it runs in and whichever name of the file or of
// its folder it took, and it goes with the process that took it, however that ends; a process
// killed so that it cannot remove what it made leaves that file empty.
class OutputFile {
public:
    // Throws JobError at once when another job holds the file, or when it could not be replaced.
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    FileId Id() const { return IdOf(m_file.Number()); }

    // Why the file system gave no hold on the file, which then is the last saver's; empty where it
    // is held.
    const std::string& Unheld() const { return m_unheld; }

    // What the file holds before the job, when it was there: refused where another program has it
    // open for writing.
    bool Exists() const { return !m_created; }
    FileImage Contents() const;
    // Why the kernel could not tell, when the contents were taken, whether another program writes
    // the file; empty where it could, or where they were not taken.
    const std::string& UnseenWriters() const { return m_unseen; }

    // Makes the file that becomes the new one, in the folder where it will be saved, with the
    // permissions that it will keep: the last check that it can be saved, made before the job's
    // first operation. One that would have a name is made again when it is first written.
    void BeginReplacement();

    // Offsets must ascend; what lies between two writes is blank. Restart empties it again. A
    // write that fails gives back the room of the new file at once: it is gone, and Failed.
    void Write(uint64_t offset, std::span<const uint8_t> bytes);
    uint64_t Size() const { return m_size; }
    void Restart();
    bool Failed() const { return m_failed; }

    // Replaces the file, and returns once the new contents and then the folder are on disk.
    // Without it, or where it fails, the file stays as it was; but where only the folder could not
    // be put on disk, the file is replaced, and a power cut may still take the new contents.
    void Commit();

private:
    void TryToHold();
    // Throws JobError: what could keep the file from being replaced at the end of the job.
    void CheckReplaceable() const;
    void Append(std::span<const uint8_t> bytes);
    // The empty file that the job made to hold the name, unless it was saved or is another's now.
    void RemoveIfMade() const;
    std::unique_ptr<NewFile> MakeNewFile() const;
    NewFile& New();
    // Gives back the new file's room at once.
    [[noreturn]] void Fail(const std::string& reason);

    std::filesystem::path m_path; // as the job names it, for messages
    Place m_place;
    Descriptor m_file; // held
    bool m_readable = true;
    bool m_created = false; // empty, by the job, so that it could be held
    bool m_committed = false;
    bool m_failed = false;
    std::string m_unheld;
    mutable std::string m_unseen;
    std::unique_ptr<NewFile> m_new;
    uint64_t m_size = 0;
};

} // namespace site
