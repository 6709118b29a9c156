#include "site/runner/Files.h"

#include "site/runner/NewFile.h"
#include "site/runner/Retried.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace site {
namespace {

// Not blocking, so that a FIFO cannot stall the job before it is seen not to be a regular file.
constexpr int READ_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int FOLDER_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;
constexpr const char* MOUNTED_OVER = "a mount point, which cannot be replaced";
constexpr const char* A_PROGRAMS = "a file that another program has open for writing";
// A hold is taken again where the name came to name another file while it was taken.
constexpr int HOLD_TRIES = 100;

constexpr const char* MOUNT_UNTOLD =
    "the kernel cannot tell whether a file system is mounted on it without entering it (it has no "
    "openat2, and /proc is not mounted)";

// What the system lacked to go on, descriptors or memory: it says nothing of a file.
bool IsShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

struct Shortage : JobError {
    Shortage(const std::string& what, int lacked) : JobError(what), error(lacked) {}
    int error;
};

// Throws Shortage where the error is one.
[[noreturn]] void CannotWriteFor(const fs::path& path, int error)
{
    if (IsShortage(error))
        throw Shortage("cannot write " + path.string() + ": " + std::strerror(error), error);
    CannotWrite(path, std::strerror(error));
}

// Keeps errno through the close of a descriptor that is no longer wanted.
int FailWith(Descriptor& file, int error)
{
    file = Descriptor();
    errno = error;
    return -1;
}

// The mount that an open descriptor's file lies in, as the kernel tells without asking the file
// system; -1 with errno where it cannot be read. Nothing is allocated: it serves where memory or
// descriptors are short.
long MountOf(int descriptor)
{
    constexpr std::string_view KEY = "\nmnt_id:";
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", descriptor);
    Descriptor info(open(path, O_RDONLY | O_CLOEXEC));
    if (!info.IsOpen())
        return -1;
    char text[512];
    const ssize_t length = Retried([&] { return read(info.Number(), text, sizeof text - 1); });
    if (length < 0)
        return -1;
    const std::string_view shown(text, length);
    const size_t key = shown.find(KEY);
    if (key == std::string_view::npos) {
        errno = ENOSYS;
        return -1;
    }
    text[length] = '\0';
    return std::strtol(text + key + KEY.size(), nullptr, 10);
}

// Without openat2: a name opened with O_PATH and O_NOFOLLOW crosses into a file system mounted on
// it but asks it nothing, not even for the file's attributes, so its mount can be read before
// anything else is done with it. What the caller opens is then that very file, reopened through
// /proc, so that nothing mounted meanwhile is entered.
int OpenFindingMounts(int folder, const std::string& name, int flags)
{
    Descriptor found(
        Retried([&] { return openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!found.IsOpen())
        return -1;
    const long here = MountOf(folder);
    const long there = here < 0 ? -1 : MountOf(found.Number());
    if (there < 0)
        return FailWith(found, IsShortage(errno) ? errno : ENOSYS);
    if (here != there)
        return FailWith(found, EXDEV);
    if ((flags & (O_PATH | O_NOFOLLOW)) == (O_PATH | O_NOFOLLOW))
        return found.Release();
    // Through /proc a link at the end is not followed but refused with ELOOP, as O_NOFOLLOW asks.
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", found.Number());
    const int opened = Retried([&] { return open(path, flags & ~O_NOFOLLOW); });
    return opened >= 0 ? opened : FailWith(found, errno);
}

// Without a descriptor: statx, told not to ask the file system for fresh attributes, and the mount
// that it finds, compared with the folder's. Where it cannot tell, the shortage that made it
// needed.
NameAt IdWithoutDescriptor(int folder, const std::string& name, int shortage)
{
    constexpr int FLAGS = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
    constexpr unsigned TOLD = STATX_INO | STATX_MNT_ID;
    struct statx here {};
    struct statx there {};
    if (Retried([&] { return statx(folder, "", AT_EMPTY_PATH | FLAGS, STATX_MNT_ID, &here); }) !=
            0 ||
        (here.stx_mask & STATX_MNT_ID) == 0)
        return {std::nullopt, shortage};
    if (Retried([&] { return statx(folder, name.c_str(), FLAGS, TOLD, &there); }) != 0)
        return {std::nullopt, errno == ENOENT ? ENOENT : shortage};
    if ((there.stx_mask & TOLD) != TOLD)
        return {std::nullopt, shortage};
    if (there.stx_mnt_id != here.stx_mnt_id)
        return {std::nullopt, EXDEV};
    return {FileId{makedev(there.stx_dev_major, there.stx_dev_minor),
                   static_cast<ino_t>(there.stx_ino)}};
}

Descriptor OpenFolder(int from, const fs::path& folder, const fs::path& shown)
{
    Descriptor opened(
        Retried([&] { return openat(from, folder.empty() ? "." : folder.c_str(), FOLDER_FLAGS); }));
    if (!opened.IsOpen())
        CannotWriteFor(shown, errno);
    return opened;
}

// "x/" and "x/." name the folder x, and what would be saved there a file in it: a name in its
// folder must be a file's.
std::string NameIn(const fs::path& path)
{
    const std::string name = path.filename();
    return name.empty() || name == "." || name == ".." ? "." : name;
}

// A rename may replace a file in a folder with the sticky bit only for the owner of one of them, or
// by the capability to act on any file as its owner (CAP_FOWNER), which holds in the job's user
// namespace over a file whose owner and group are mapped there.
bool MayReplace(const struct stat& folder, const struct stat& file, int descriptor)
{
    const uid_t user = geteuid();
    return (folder.st_mode & S_ISVTX) == 0 || user == folder.st_uid || user == file.st_uid ||
           (MayActAsOwnerOf(descriptor) && GroupMapped(file.st_gid));
}

// Through /proc/self/fd, which opens that very file whatever its name leads to now; -1 with ENOENT
// where /proc is missing, or where the file system answers so (as a FUSE daemon does for a file
// removed behind its view).
Descriptor ThroughLook(int found, int flags)
{
    return Descriptor(Retried([&] { return open(LinkOf(found).c_str(), flags); }));
}

// Whether an open through /proc/self/fd failed for want of /proc (not mounted, or another pid
// namespace's), as the descriptor's own entry there is missing; not where the file system refused
// the open, whose errno stays. Looking at the entry asks the file system nothing.
bool ForWantOfProc(const Descriptor& file, int found)
{
    if (file.IsOpen() || errno != ENOENT)
        return false;
    struct stat entry {};
    const bool missing =
        Retried([&] { return lstat(LinkOf(found).c_str(), &entry); }) != 0 && errno == ENOENT;
    errno = ENOENT;
    return missing;
}

// Whether the kernel lets the job open the held file to write it, as it would let a program that
// writes the file: by the job's effective ids and capabilities (CAP_DAC_OVERRIDE), not by its real
// ids, which access() asks by. faccessat2 asks so of the file itself. A kernel without it (before
// 5.8, or behind a filter that answers ENOSYS, or EPERM as older container runtimes do for a call
// that they do not know) is asked by the open itself, of the file held as OpenLookedAt opens it,
// which is closed again at once: where the kernel itself refuses with EPERM, the file may not be
// changed, and the open says so too. The C library's faccessat would not do where /proc is
// missing: it answers such a filter's EPERM as it stands, and without faccessat2 it asks by the
// ids alone, not the capabilities. False with errno where the kernel refuses.
bool MayWrite(int folder, const std::string& name, int held)
{
    const long asked = Retried(
        [&] { return syscall(SYS_faccessat2, held, "", W_OK, AT_EACCESS | AT_EMPTY_PATH); });
    if (asked == 0 || (errno != ENOSYS && errno != EPERM))
        return asked == 0;
    return OpenLookedAt(held, folder, name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC).IsOpen();
}

// Why a file may not be changed, or none. statx tells by a path alone, even of a folder that the
// job may not list; where the file system does not say, its attributes are read through a
// descriptor that can read them, if there is one.
const char* Unreplaceable(int descriptor)
{
    constexpr uint64_t TOLD = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    struct statx status {};
    uint64_t attributes = 0;
    if (Retried([&] { return statx(descriptor, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &status); }) ==
            0 &&
        (status.stx_attributes_mask & TOLD) == TOLD) {
        attributes = status.stx_attributes;
    } else {
        const Descriptor readable(
            Retried([&] { return openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
        const int asked = readable.IsOpen() ? readable.Number() : descriptor;
        int flags = 0;
        if (Retried([&] { return ioctl(asked, FS_IOC_GETFLAGS, &flags); }) == 0) {
            attributes = ((flags & FS_IMMUTABLE_FL) != 0 ? STATX_ATTR_IMMUTABLE : 0) |
                         ((flags & FS_APPEND_FL) != 0 ? STATX_ATTR_APPEND : 0);
        }
    }
    if ((attributes & STATX_ATTR_IMMUTABLE) != 0)
        return "immutable";
    if ((attributes & STATX_ATTR_APPEND) != 0)
        return "append-only";
    return nullptr;
}

// The kernel's protections of world-writable folders with the sticky bit, such as /tmp, against a
// file that another user planted there, each as its setting asks: 0 off, 1 on, and 2 also in such
// folders that only their group may write. Where a setting cannot be read it is taken to be on.
int KernelSetting(const char* name)
{
    std::FILE* file = std::fopen((std::string("/proc/sys/fs/") + name).c_str(), "re");
    int value = 1;
    if (file != nullptr) {
        if (std::fscanf(file, "%d", &value) != 1)
            value = 1;
        std::fclose(file);
    }
    return value;
}

bool SharedFolder(const struct stat& folder, int setting)
{
    constexpr mode_t STICKY_FOR_ALL = S_ISVTX | S_IWOTH;
    constexpr mode_t STICKY_FOR_GROUP = S_ISVTX | S_IWGRP;
    return (folder.st_mode & STICKY_FOR_ALL) == STICKY_FOR_ALL ||
           (setting >= 2 && (folder.st_mode & STICKY_FOR_GROUP) == STICKY_FOR_GROUP);
}

// The kernel follows a link in such a folder only for the link's owner, or where the folder's
// owner made it (fs.protected_symlinks).
bool MayFollow(const struct stat& folder, const struct stat& link)
{
    return KernelSetting("protected_symlinks") == 0 || !SharedFolder(folder, 1) ||
           link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// A program that writes a file opens it to create it, which the kernel refuses in such a folder
// for a file of another user than the folder's owner (fs.protected_regular), root too: so a file
// planted there does not take what root writes.
bool MayOpenToWrite(const struct stat& folder, const struct stat& file)
{
    const int setting = KernelSetting("protected_regular");
    return setting == 0 || !SharedFolder(folder, setting) || file.st_uid == geteuid() ||
           file.st_uid == folder.st_uid;
}

// A file mounted over another is a mount point, which a rename cannot replace.
bool IsMountPoint(int descriptor)
{
    struct statx status {};
    return Retried([&] {
               return statx(descriptor, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &status);
           }) == 0 &&
           (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// Opens a regular file of the folder to hold it, through the descriptor that looked at it, and
// answers it; answers what was looked at, unopened (O_PATH), where that is no regular file, since
// opening a FIFO releases its writer and opening a device may act on it; closed, with errno, where
// nothing could be opened, or where the kernel could not tell what was looked at (for want of
// memory), which says nothing of its type. The hold is taken through a descriptor open for reading,
// so that the job is no writer of the file to the kernel, which would then refuse the lease by
// which another job, or this one, asks whether a program writes it. Only where its permissions
// refuse the job the file to read (EACCES, EPERM) is it opened to write, so that a file that the
// job may replace but not read is held too.
Descriptor OpenToHold(int folder, const std::string& name)
{
    Descriptor found(OpenWithinMount(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (found.IsOpen() && Retried([&] { return fstat(found.Number(), &status); }) != 0)
        return Descriptor(FailWith(found, errno));
    if (!found.IsOpen() || !S_ISREG(status.st_mode))
        return found;
    Descriptor file;
    for (const int access : {O_RDONLY, O_WRONLY}) {
        file = OpenLookedAt(found.Number(), folder, name, (READ_FLAGS & ~O_ACCMODE) | access);
        if (file.IsOpen() || (errno != EACCES && errno != EPERM))
            break;
    }
    return file;
}

// An exclusive flock on the held file; 0, or why there is none. A file system that keeps an
// exclusive lock only for a writer (NFS) refuses it to a reader with EBADF: there the file is held
// through a descriptor open for writing too, where the job may write it, that of the same file.
int HoldExclusively(Descriptor& file, int folder, const std::string& name)
{
    const auto lock = [&file] { return flock(file.Number(), LOCK_EX | LOCK_NB); };
    if (Retried(lock) == 0)
        return 0;
    if (errno != EBADF)
        return errno;
    Descriptor writer =
        OpenLookedAt(file.Number(), folder, name, (READ_FLAGS & ~O_ACCMODE) | O_RDWR);
    if (!writer.IsOpen())
        return EBADF;
    file = std::move(writer);
    return Retried(lock) == 0 ? 0 : errno;
}

// A job holds each file that it writes by an exclusive flock, which a shared one meets.
bool HeldByAJob(int descriptor)
{
    if (Retried([descriptor] { return flock(descriptor, LOCK_SH | LOCK_NB); }) != 0)
        return errno == EWOULDBLOCK;
    // A lock that this descriptor holds is always given back: the call cannot fail but by a
    // signal, which Retried answers.
    (void)Retried([descriptor] { return flock(descriptor, LOCK_UN); });
    return false;
}

// Looks at what a path names, as the kernel resolves it, through a link and a file bound over it:
// a descriptor of O_PATH, and the file's type and identity, which the kernel keeps and which are
// never stale, so that a file system mounted on the name, whose daemon may never answer, is asked
// nothing. Closed, with errno, where nothing can be opened by the path or what it opens cannot be
// told.
Descriptor LookAt(const fs::path& path, struct statx& status)
{
    Descriptor found(Retried([&] { return open(path.c_str(), O_PATH | O_CLOEXEC); }));
    if (found.IsOpen() && Retried([&] {
                              return statx(found.Number(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC,
                                           STATX_TYPE | STATX_INO, &status);
                          }) != 0)
        return Descriptor(FailWith(found, errno));
    return found;
}

// A file that the job reads, opened only once it is seen to be a regular one, through what was
// looked at; where /proc is missing, by the path again, as the look resolved it.
Descriptor OpenRegular(const fs::path& path)
{
    struct statx status {};
    const Descriptor found = LookAt(path, status);
    if (!found.IsOpen())
        CannotRead(path, std::strerror(errno));
    if (!S_ISREG(status.stx_mode))
        CannotRead(path, "not a regular file");
    Descriptor file = OpenLookedAt(found.Number(), path, READ_FLAGS);
    if (!file.IsOpen())
        CannotRead(path, std::strerror(errno));
    return file;
}

// Whether another process has a file open for writing, asked through a descriptor of the job's
// that is open only to read it, by a lease to read it, which the kernel refuses while there is a
// writer. It answers:
// - `some`, where the kernel refuses the lease and the writer is no job's hold;
// - `unseen`, why the kernel cannot tell: the job holds the file through a writer itself (where
//   its file system keeps an exclusive lock only for a writer), which the kernel would take for
//   another's; another job holds it, maybe through such a writer, which is all that the refusal
//   may have found; only the file's owner, or a process with CAP_LEASE, is told; the file system
//   gives no lease; its volume shows the kernel only some of the writers (FUSE, a network); or
//   the descriptor's access mode could not be read, which leaves nothing to ask the lease of;
// - neither, where the kernel vouches that nobody writes it.
// Of a file that the job holds itself, no other job can hold it, and a flock through the job's own
// hold, which would ask, would change that hold: so it is not asked.
struct WritersSeen {
    bool some = false;
    std::string unseen; // empty where the kernel can tell
};

WritersSeen SeeWriters(int descriptor, bool held_by_the_job)
{
    const int access = Retried([descriptor] { return fcntl(descriptor, F_GETFL); });
    if (access < 0)
        return {false, std::strerror(errno)};
    if ((access & O_ACCMODE) != O_RDONLY)
        return {false, "the job holds it through a writer, as its file system needs"};
    const int refusal = LeaseRefusal(descriptor);
    if (refusal == EAGAIN && !held_by_the_job && HeldByAJob(descriptor))
        return {false, "another job holds it, through a writer"};
    if (refusal == EAGAIN)
        return {true, ""};
    if (refusal == EACCES || refusal == EPERM)
        return {false, "only its owner, or a process with CAP_LEASE, is told"};
    if (refusal != 0)
        return {false, std::string("no lease to read it: ") + std::strerror(refusal)};
    const char* hidden = HiddenWriters(descriptor);
    return {false, hidden == nullptr ? "" : hidden};
}

FileStamp StampFrom(const struct statx& status)
{
    return {
        {makedev(status.stx_dev_major, status.stx_dev_minor), static_cast<ino_t>(status.stx_ino)},
        status.stx_size,
        status.stx_mtime.tv_sec,
        status.stx_mtime.tv_nsec,
        status.stx_ctime.tv_sec,
        status.stx_ctime.tv_nsec};
}

// What the file of the descriptor holds now; none, with errno, where the kernel cannot tell.
std::optional<FileStamp> StampOf(int descriptor)
{
    struct statx status {};
    if (Retried([&] { return statx(descriptor, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &status); }) !=
        0)
        return std::nullopt;
    return StampFrom(status);
}

[[noreturn]] void CannotTellWhetherChanged(const fs::path& path, int error)
{
    CannotRead(path, ("cannot tell whether it changed while the job ran: " +
                      std::string(std::strerror(error)))
                         .c_str());
}

// What the name of a file names now, resolved as when the file was opened, through a link and a
// file bound over it, as a container's volume is, and looked at as then. Empty, with errno, where
// it cannot be told.
std::optional<FileId> NamedNow(const fs::path& path)
{
    struct statx named {};
    if (!LookAt(path, named).IsOpen())
        return std::nullopt;
    return StampFrom(named).id;
}

// Reads a file from an offset until `out` is full or the file ends, and fills the rest blank.
// Answers how many bytes the file gave, or -1 with errno where a read failed.
ssize_t ReadAt(int file, uint64_t offset, std::span<uint8_t> out)
{
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t read = Retried([&] {
            return pread(file, &out[got], out.size() - got, static_cast<off_t>(offset + got));
        });
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        got += read;
    }
    std::fill(out.begin() + static_cast<ptrdiff_t>(got), out.end(), BLANK_BYTE);
    return static_cast<ssize_t>(got);
}

// So that what is read next comes from the file system, not from the pages that the kernel kept of
// an earlier read, which a FUSE or network volume keeps while another machine or view writes the
// file. Where the file system keeps no such pages, or will not drop them, there is nothing else
// to ask: so the answer is not needed.
void DropCachedPages(int file)
{
    posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
}

} // namespace

void CannotRead(const fs::path& path, const char* reason)
{
    throw JobError("cannot read " + path.string() + ": " + reason);
}

void CannotWrite(const fs::path& path, const char* reason)
{
    throw JobError("cannot write " + path.string() + ": " + reason);
}

Descriptor::~Descriptor()
{
    if (IsOpen())
        close(m_number);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        if (IsOpen())
            close(m_number);
        m_number = std::exchange(other.m_number, -1);
    }
    return *this;
}

int OpenWithinMount(int folder, const std::string& name, int flags)
{
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS;
    const int opened = Retried([&] {
        return static_cast<int>(syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how));
    });
    return opened >= 0 || errno != ENOSYS ? opened : OpenFindingMounts(folder, name, flags);
}

namespace {

// Keeps the file opened only where it is the one that the descriptor found: else nothing, with
// ENOENT, as the file that was looked at no longer bears the name. Where the kernel cannot tell
// (for want of memory), that is the answer, not another file.
Descriptor IfLookedAt(Descriptor file, int found)
{
    if (!file.IsOpen())
        return file;
    struct stat opened {};
    struct stat looked_at {};
    if (Retried([&] { return fstat(file.Number(), &opened); }) != 0 ||
        Retried([&] { return fstat(found, &looked_at); }) != 0)
        return Descriptor(FailWith(file, errno));
    if (opened.st_dev != looked_at.st_dev || opened.st_ino != looked_at.st_ino)
        return Descriptor(FailWith(file, ENOENT));
    return file;
}

// Through what looked at the file; for want of /proc alone, by the name again, as `by_name` opens
// it, and only where that is the file looked at.
template <typename OpenByName>
Descriptor ThroughLookOrByName(int found, int flags, const OpenByName& by_name)
{
    Descriptor file = ThroughLook(found, flags);
    if (!ForWantOfProc(file, found))
        return file;
    return IfLookedAt(Descriptor(by_name()), found);
}

} // namespace

Descriptor OpenLookedAt(int found, int folder, const std::string& name, int flags)
{
    return ThroughLookOrByName(found, flags,
                               [&] { return OpenWithinMount(folder, name, flags | O_NOFOLLOW); });
}

Descriptor OpenLookedAt(int found, const fs::path& path, int flags)
{
    return ThroughLookOrByName(found, flags,
                               [&] { return Retried([&] { return open(path.c_str(), flags); }); });
}

FileId IdOf(int descriptor)
{
    struct stat status {};
    if (Retried([&] { return fstat(descriptor, &status); }) != 0)
        return {};
    return {status.st_dev, status.st_ino};
}

NameAt IdAt(int folder, const std::string& name) noexcept
{
    const Descriptor file(OpenWithinMount(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (file.IsOpen() && Retried([&] { return fstat(file.Number(), &status); }) == 0)
        return {FileId{status.st_dev, status.st_ino}};
    const int error = errno;
    return IsShortage(error) ? IdWithoutDescriptor(folder, name, error)
                             : NameAt{std::nullopt, error};
}

// The folders on the way are the kernel's to resolve; a link at the end is followed here, so that
// the file is replaced where it lies and the link stays, and only where the kernel would follow
// it. The link is opened, so that what is checked is what is read. A name that a file system is
// mounted on is never entered, as its daemon may never answer: a rename could not replace it
// anyway.
Place Locate(const fs::path& path, Dangling dangling)
{
    Place place{OpenFolder(AT_FDCWD, path.parent_path(), path), NameIn(path)};
    for (int links = 0; links <= MAX_LINKS; ++links) {
        const Descriptor link(
            OpenWithinMount(place.folder.Number(), place.name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (!link.IsOpen() || Retried([&] { return fstat(link.Number(), &status); }) != 0) {
            if (errno == EXDEV && dangling == Dangling::REFUSED)
                CannotWrite(path, MOUNTED_OVER);
            if (errno == EXDEV)
                return place;
            if (errno == ENOSYS)
                CannotWrite(path, MOUNT_UNTOLD);
            if (errno == ENOENT && links > 0 && dangling == Dangling::REFUSED)
                CannotWrite(path, "a link to a file that does not exist");
            if (errno != ENOENT)
                CannotWriteFor(path, errno);
            return place;
        }
        if (!S_ISLNK(status.st_mode))
            return place;

        struct stat folder {};
        if (Retried([&] { return fstat(place.folder.Number(), &folder); }) != 0)
            CannotWriteFor(path, errno);
        if (!MayFollow(folder, status))
            CannotWrite(path, "another user's link in a shared folder, which the kernel follows "
                              "only for its owner");
        std::string target(PATH_MAX, '\0');
        const ssize_t length =
            Retried([&] { return readlinkat(link.Number(), "", target.data(), target.size()); });
        if (length < 0)
            CannotWriteFor(path, errno);
        target.resize(length);
        const fs::path next(target);
        place.folder = OpenFolder(place.folder.Number(), next.parent_path(), path);
        place.name = NameIn(next);
    }
    CannotWrite(path, std::strerror(ELOOP));
}

std::optional<PlaceId> IdentifyPlace(const fs::path& path)
{
    const auto short_of = [&path](int error) {
        return JobError("cannot tell which file " + path.string() + " is: " + std::strerror(error));
    };
    std::optional<Place> place;
    try {
        place.emplace(Locate(path, Dangling::WHERE_IT_LEADS));
    } catch (const Shortage& shortage) {
        throw short_of(shortage.error);
    } catch (const JobError&) {
        return std::nullopt;
    }
    const NameAt named = IdAt(place->folder.Number(), place->name);
    if (named.file)
        return PlaceId{*named.file, ""};
    if (IsShortage(named.error))
        throw short_of(named.error);
    if (named.error != ENOENT && named.error != EXDEV)
        return std::nullopt;
    return PlaceId{IdOf(place->folder.Number()), place->name};
}

// What another job holds is complete, but where it is empty: it may only hold a name that did not
// exist until the job saves it. The test is made through a descriptor of its own, as a flock
// through the job's own hold would change that hold.
FileImage::FileImage(fs::path path, Writers writers) : FileImage(OpenRegular(path), path)
{
    if (m_size == 0 && HeldByAJob(m_file.Number()))
        CannotRead(m_path, "a file that another job is writing");
    if (writers == Writers::ASKED)
        AskForWriters(false);
    if (!m_unseen.empty())
        m_given.emplace();
}

void FileImage::AskForWriters(bool held_by_the_job)
{
    WritersSeen seen = SeeWriters(m_file.Number(), held_by_the_job);
    if (seen.some)
        CannotRead(m_path, A_PROGRAMS);
    m_unseen = std::move(seen.unseen);
}

FileImage::FileImage(Descriptor file, fs::path shown)
    : m_path(std::move(shown)), m_file(std::move(file))
{
    struct statx status {};
    if (!m_file.IsOpen() || Retried([&] {
                                return statx(m_file.Number(), "", AT_EMPTY_PATH, STATX_BASIC_STATS,
                                             &status);
                            }) != 0)
        CannotRead(m_path, std::strerror(errno));
    if (!S_ISREG(status.stx_mode))
        CannotRead(m_path, "not a regular file");
    if (const char* writer = WriterOf(m_file.Number()))
        CannotRead(m_path, writer);
    m_stamp = StampFrom(status);
    m_size = m_stamp.size;
}

void FileImage::Read(uint64_t offset, std::span<uint8_t> out) const
{
    m_read = true;
    const std::span<const uint8_t> given = out;
    const size_t in_file = InFile(offset, out.size());
    const ssize_t got = ReadAt(m_file.Number(), offset, out.first(in_file));
    if (got < 0)
        CannotRead(m_path, std::strerror(errno));
    if (static_cast<size_t>(got) < in_file) {
        m_shortened = true;
        CannotRead(m_path, "it has become shorter");
    }
    std::fill(out.begin() + static_cast<ptrdiff_t>(in_file), out.end(), BLANK_BYTE);
    if (m_given)
        m_given->Note(offset, given);
}

// Through the descriptor, a write or a truncation of the file that was read; through the name as
// the kernel resolves it now, without entering a mount there, another file that took its name; and
// where the times cannot tell, the bytes that the parts were given.
void FileImage::CheckUnchanged() const
{
    if (!m_read || m_shortened)
        return;
    // A shortage says nothing of the file, and is never taken for a change.
    const std::optional<FileId> named = NamedNow(m_path);
    if (!named && IsShortage(errno))
        CannotTellWhetherChanged(m_path, errno);
    const std::optional<FileStamp> now = StampOf(m_file.Number());
    if (!now && IsShortage(errno))
        CannotTellWhetherChanged(m_path, errno);
    if (named != m_stamp.id || now != m_stamp || (m_given && !GivenAgain()))
        CannotRead(m_path, "it changed while the job ran");
}

// The file is opened again through what the job holds, or where /proc is missing by its name,
// checked to be the same file; where it cannot be, since a right to it was taken away or another
// file took its name, the job's own descriptor reads it, its cached pages dropped all the same. Its
// size is asked of the file system itself, not of what the kernel keeps: a FUSE view reads a file
// only as far as the size that it last heard of, so a file grown since would read as the blank
// that the parts were given past its end. A stretch that ends before the size that the job read it
// by is a change too, though the blank that it reads as is what the parts were given.
bool FileImage::GivenAgain() const
{
    const Descriptor fresh = OpenLookedAt(m_file.Number(), m_path, READ_FLAGS);
    if (!fresh.IsOpen() && IsShortage(errno))
        CannotTellWhetherChanged(m_path, errno);
    const int file = fresh.IsOpen() ? fresh.Number() : m_file.Number();
    DropCachedPages(file);
    struct statx status {};
    if (Retried([&] {
            return statx(file, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &status);
        }) != 0)
        CannotTellWhetherChanged(m_path, errno);
    if (status.stx_size != m_size)
        return false;
    int error = 0;
    bool shorter = false;
    const bool same = m_given->GivenAgain([&](uint64_t offset, std::span<uint8_t> out) {
        const ssize_t got = error == 0 ? ReadAt(file, offset, out) : 0;
        if (got < 0)
            error = errno;
        shorter |= got >= 0 && static_cast<uint64_t>(got) < InFile(offset, out.size());
    });
    if (error != 0)
        CannotTellWhetherChanged(m_path, error);
    return same && !shorter;
}

uint64_t FileImage::InFile(uint64_t offset, uint64_t length) const
{
    return offset < m_size ? std::min(length, m_size - offset) : 0;
}

// The file is opened, or made empty, and then held; it is held only while its name still names it,
// as another job that held it may have removed what it had made. What forbids a change of the
// folder is known first, so that nothing is made there that could not be removed again.
OutputFile::OutputFile(const fs::path& path) : m_path(path), m_place(Locate(path))
{
    const int folder = m_place.folder.Number();
    // Where a file or a folder may not be changed, the kernel answers any question of writing it
    // with "Operation not permitted"; its attributes say why.
    if (const char* reason = Unreplaceable(folder))
        CannotWrite(m_path, (std::string("its folder is ") + reason).c_str());
    // Where no mount can be told apart, nor can a file made here from what is mounted over it.
    if (!Descriptor(OpenWithinMount(folder, ".", O_PATH | O_NOFOLLOW | O_CLOEXEC)).IsOpen())
        CannotWrite(m_path, errno == ENOSYS ? MOUNT_UNTOLD : std::strerror(errno));
    for (int tries = 0; tries < HOLD_TRIES && !m_file.IsOpen(); ++tries)
        TryToHold();
    if (!m_file.IsOpen())
        CannotWrite(m_path, "it was replaced as often as it was held");
    m_readable =
        (Retried([this] { return fcntl(m_file.Number(), F_GETFL); }) & O_ACCMODE) != O_WRONLY;

    try {
        if (const char* reason = Unreplaceable(m_file.Number()))
            CannotWrite(m_path, (std::string("the file is ") + reason).c_str());
        CheckReplaceable();
    } catch (const JobError&) {
        RemoveIfMade();
        throw;
    }
}

// One try: the file is opened, or made empty, and held; it is left closed, to be tried again, where
// the name came to name another file meanwhile.
void OutputFile::TryToHold()
{
    constexpr int CREATE_FLAGS = O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    constexpr mode_t READ_WRITE_FOR_ALL = 0666; // less the umask, as for any new file

    const int folder = m_place.folder.Number();
    const char* name = m_place.name.c_str();
    m_created = false;
    m_file = OpenToHold(folder, name);
    if (!m_file.IsOpen() && errno == ENOENT) {
        m_file = Descriptor(
            Retried([&] { return openat(folder, name, CREATE_FLAGS, READ_WRITE_FOR_ALL); }));
        m_created = m_file.IsOpen();
        if (!m_created && errno == EEXIST)
            return;
    }
    if (!m_file.IsOpen())
        CannotWrite(m_path, errno == EXDEV ? MOUNTED_OVER : std::strerror(errno));
    struct stat status {};
    if (Retried([&] { return fstat(m_file.Number(), &status); }) != 0) {
        const int error = errno;
        RemoveIfMade();
        CannotWriteFor(m_path, error);
    }
    if (!S_ISREG(status.st_mode))
        CannotWrite(m_path, "not a regular file");
    m_unheld.clear();
    if (const int refused = HoldExclusively(m_file, folder, m_place.name)) {
        if (refused == EWOULDBLOCK) {
            m_created = false; // another job's now
            throw JobError(m_path.string() + " is in use by another job");
        }
        // Then the file is left to whichever job saves last.
        m_unheld = std::strerror(refused);
    }
    // The file as it was looked at; a writer that took its hold is of that very file.
    const FileId held{status.st_dev, status.st_ino};
    const NameAt named = IdAt(folder, m_place.name);
    if (named == held)
        return;
    // A shortage of descriptors is no sign of another file.
    if (!named.NamesOtherThan(held)) {
        RemoveIfMade();
        CannotWrite(m_path, std::strerror(named.error));
    }
    m_file = Descriptor();
}

OutputFile::~OutputFile()
{
    m_new.reset();
    RemoveIfMade();
}

void OutputFile::RemoveIfMade() const
{
    // An empty file that cannot be removed stands for an erased part, as a missing one does: it is
    // left as a killed job leaves it, and no verdict or status of the job hangs on it.
    if (m_created && !m_committed && IdAt(m_place.folder.Number(), m_place.name) == Id())
        Retried([&] { return unlinkat(m_place.folder.Number(), m_place.name.c_str(), 0); });
}

void OutputFile::CheckReplaceable() const
{
    struct stat folder {};
    struct stat file {};
    if (Retried([&] { return fstat(m_place.folder.Number(), &folder); }) != 0 ||
        Retried([&] { return fstat(m_file.Number(), &file); }) != 0)
        CannotWrite(m_path, std::strerror(errno));
    if (const char* writer = WriterOf(m_file.Number()))
        CannotWrite(m_path, writer);
    if (!m_created && !MayWrite(m_place.folder.Number(), m_place.name, m_file.Number()))
        CannotWrite(m_path, std::strerror(errno));
    if (!MayReplace(folder, file, m_file.Number()))
        CannotWrite(m_path, "another user's file, in a folder where only its owner may replace it");
    if (!MayOpenToWrite(folder, file))
        CannotWrite(m_path, "another user's file in a shared folder, which the kernel lets nobody "
                            "else open to write");
    if (IsMountPoint(m_file.Number()))
        CannotWrite(m_path, MOUNTED_OVER);
}

FileImage OutputFile::Contents() const
{
    if (!m_readable)
        CannotRead(m_path, std::strerror(EACCES));
    FileImage contents(Descriptor(dup(m_file.Number())), m_path);
    contents.AskForWriters(true);
    m_unseen = contents.UnseenWriters();
    return contents;
}

// A new file that would have a name is made again when it is first written, so that it lies beside
// the file only while the save runs; where the job is killed, that is all it can leave.
void OutputFile::BeginReplacement()
{
    std::unique_ptr<NewFile> made = MakeNewFile();
    if (made->IsUnnamed())
        m_new = std::move(made);
    m_size = 0;
}

std::unique_ptr<NewFile> OutputFile::MakeNewFile() const
{
    auto made = std::make_unique<NewFile>(m_place.folder.Number(), m_path);
    KeepPermissions(m_file.Number(), made->Number(), m_path);
    return made;
}

NewFile& OutputFile::New()
{
    if (m_failed)
        CannotWrite(m_path, "an earlier write of it failed");
    if (!m_new) {
        try {
            m_new = MakeNewFile();
        } catch (const JobError&) {
            m_failed = true;
            throw;
        }
    }
    return *m_new;
}

void OutputFile::Fail(const std::string& reason)
{
    m_new.reset();
    m_failed = true;
    CannotWrite(m_path, reason.c_str());
}

void OutputFile::Write(uint64_t offset, std::span<const uint8_t> bytes)
{
    constexpr uint64_t GAP_PIECE_BYTES = 1 << 20;

    if (m_size < offset) {
        const std::vector<uint8_t> blank(std::min(offset - m_size, GAP_PIECE_BYTES), BLANK_BYTE);
        while (m_size < offset)
            Append(std::span(blank).first(std::min<uint64_t>(blank.size(), offset - m_size)));
    }
    Append(bytes);
}

void OutputFile::Append(std::span<const uint8_t> bytes)
{
    const int file = New().Number();
    while (!bytes.empty()) {
        const ssize_t written = Retried(
            [&] { return pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(m_size)); });
        if (written < 0)
            Fail(std::strerror(errno));
        if (written == 0)
            Fail("the file system took none of a write");
        bytes = bytes.subspan(written);
        m_size += written;
    }
}

void OutputFile::Restart()
{
    const int file = New().Number();
    if (Retried([&] { return ftruncate(file, 0); }) != 0)
        Fail(std::strerror(errno));
    m_size = 0;
}

void OutputFile::Commit()
{
    const int file = New().Number();
    try {
        // While the new file is the job's own, setting its permissions takes no capability.
        KeepPermissions(m_file.Number(), file, m_path);
        KeepOwner(m_file.Number(), file);
        m_new->Replace(m_place.name, m_file.Number());
    } catch (const JobError&) {
        m_new.reset();
        m_failed = true;
        throw;
    }
    m_committed = true;
}

} // namespace site
