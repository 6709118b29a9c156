#include "site/runner/NewFile.h"

#include "site/runner/Retried.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace site {
namespace {

// The name of a new file that has one: no two jobs choose the same, and a later job knows what a
// killed one left by it.
constexpr std::string_view NEW_PREFIX = ".nandsite-";
constexpr std::string_view NEW_SUFFIX = ".new";
constexpr size_t NEW_DIGITS = 16;
// A name that another file took is tried again with another; so many are enough for any folder.
constexpr int NEW_NAME_TRIES = 100;

constexpr const char* ACCESS_ACL = "system.posix_acl_access";

// What statfs calls a FUSE volume, and network volumes, whose files other machines may write.
constexpr uint32_t FUSE_SUPER_MAGIC = 0x65735546;
constexpr uint32_t NETWORK_VOLUMES[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x01021997, // 9P
    0x00C36400, // Ceph
    0x6B414653, // AFS
};

std::string UniqueName()
{
    static std::mt19937_64 random(std::random_device{}());
    char digits[NEW_DIGITS + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(NEW_PREFIX) + digits + std::string(NEW_SUFFIX);
}

bool IsNewFileName(std::string_view name)
{
    if (name.size() != NEW_PREFIX.size() + NEW_DIGITS + NEW_SUFFIX.size() ||
        !name.starts_with(NEW_PREFIX) || !name.ends_with(NEW_SUFFIX))
        return false;
    const std::string_view digits = name.substr(NEW_PREFIX.size(), NEW_DIGITS);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Takes, or gives back (F_UNLCK), an open file description lock on the whole file, which goes
// with the last descriptor of it, and answers whether it did; where not, errno says why. The
// writer's excludes every other; a reader's, which a job takes to remove a leftover, excludes the
// writer's.
bool Lock(int descriptor, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return Retried([&] { return fcntl(descriptor, F_OFD_SETLK, &lock); }) == 0;
}

// Whether a lock was refused because another descriptor holds one that meets it, as F_OFD_SETLK
// answers then; not where the file system gives no such lock.
bool HeldByAnother(int error)
{
    return error == EAGAIN || error == EACCES;
}

// While a lease is held, the kernel tells its holder by SIGIO that another process opens the file
// to write it, and SIGIO ends a process that does not ignore it; so any user who may open a
// leftover, or an image, could end the job. It is ignored for as long as the job holds a lease.
class LeaseSignalIgnored {
public:
    LeaseSignalIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGIO, &ignore, &m_previous);
    }
    ~LeaseSignalIgnored() { sigaction(SIGIO, &m_previous, nullptr); }
    LeaseSignalIgnored(const LeaseSignalIgnored&) = delete;
    LeaseSignalIgnored& operator=(const LeaseSignalIgnored&) = delete;

private:
    struct sigaction m_previous {};
};

// Whether no process of this machine has the file open for writing.
bool NobodyWrites(int descriptor)
{
    return LeaseRefusal(descriptor) == 0;
}

// A job that was killed leaves the named file that it was writing; no living job holds it. Its
// lock alone does not tell: the locks of a FUSE view and of the folder behind it do not meet.
// Another user may have mounted a file system on such a name, or planted a FIFO or a device: the
// name is reached without entering a mount, and only a regular file is opened, through the
// descriptor that found it. Where the kernel cannot reach a name so, nothing is removed.
void RemoveLeftover(int folder, const std::string& name)
{
    const Descriptor found(OpenWithinMount(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!found.IsOpen() || Retried([&] { return fstat(found.Number(), &status); }) != 0 ||
        !S_ISREG(status.st_mode))
        return;
    const Descriptor file =
        OpenLookedAt(found.Number(), folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!file.IsOpen() || !Lock(file.Number(), F_RDLCK) || !NobodyWrites(file.Number()) ||
        IdAt(folder, name) != IdOf(file.Number()))
        return;
    // A leftover that cannot be removed stays, as one that is still written does: it stands in no
    // job's way.
    Retried([&] { return unlinkat(folder, name.c_str(), 0); });
}

// Through a FUSE view the kernel sees only the view's own writers, not a job that writes the same
// file in the folder behind it, so nothing there is taken for a leftover.
bool OnFuse(int folder)
{
    struct statfs volume {};
    return Retried([&] { return fstatfs(folder, &volume); }) != 0 ||
           volume.f_type == FUSE_SUPER_MAGIC;
}

// The names in a folder, as its file system lists them, every one; none where it cannot be listed
// whole. A read of the listing that a signal cuts short is made again from where it stopped.
std::optional<std::vector<std::string>> NamesIn(int folder)
{
    const int listing =
        Retried([&] { return openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (listing < 0)
        return std::nullopt;
    DIR* opened = nullptr;
    if (Retried([&] { return (opened = fdopendir(listing)) == nullptr ? -1 : 0; }) != 0) {
        close(listing);
        return std::nullopt;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(opened, closedir);
    std::vector<std::string> names;
    // The 64-bit form, as a 32-bit one stops at the first entry whose offset does not fit it. The
    // end of the listing leaves errno as it was; an error sets it.
    const auto next = [&entries]() -> const dirent64* {
        errno = 0;
        return readdir64(entries.get());
    };
    for (;;) {
        const dirent64* entry = nullptr;
        if (Retried([&] { return (entry = next()) == nullptr && errno != 0 ? -1 : 0; }) != 0)
            return std::nullopt;
        if (entry == nullptr)
            return names;
        names.emplace_back(entry->d_name);
    }
}

// What cannot be listed or removed stays; it stands in no job's way.
void RemoveLeftovers(int folder)
{
    if (OnFuse(folder))
        return;
    for (const std::string& name : NamesIn(folder).value_or(std::vector<std::string>())) {
        if (IsNewFileName(name))
            RemoveLeftover(folder, name);
    }
}

// Links the file of the descriptor into the folder under a name that no job chose before, and
// answers that name; none where it cannot, with errno. A link that a signal cut short may have
// been made: the name then names the file.
std::optional<std::string> LinkUnderNewName(int folder, int file)
{
    for (int tries = 0; tries < NEW_NAME_TRIES; ++tries) {
        const std::string name = UniqueName();
        const int linked = Retried(
            [&] {
                return linkat(AT_FDCWD, LinkOf(file).c_str(), folder, name.c_str(),
                              AT_SYMLINK_FOLLOW);
            },
            [&] { return IdAt(folder, name) == IdOf(file); });
        if (linked == 0)
            return name;
        if (errno != EEXIST)
            return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

// Whether the old file still bears its name after a rename over it failed. Where a file system
// keeps an open file that loses its last name until it is closed, a rename over it may first move
// it aside, and not move it back where the rename then fails: a FUSE daemon on the library's
// high-level interface hides it as ".fuse_hidden*", an NFS client as ".nfs*". Through a FUSE view
// the kernel may still show the old name for a while after the failure, so there the daemon's
// listing of the folder tells.
bool StillNamed(int folder, int old_file, const std::string& name)
{
    if (!OnFuse(folder))
        return IdAt(folder, name) == IdOf(old_file);
    const auto names = NamesIn(folder);
    return names && std::ranges::find(*names, name) != names->end();
}

// Whether a rename of the file that a signal cut short was made all the same. Through a FUSE view
// the kernel may still show both names as they were before it, so there the daemon's listing
// tells.
bool Renamed(int folder, const std::string& from, const std::string& to, const FileId& id)
{
    if (!OnFuse(folder))
        return IdAt(folder, from).NamesOtherThan(id) && IdAt(folder, to) == id;
    const auto names = NamesIn(folder);
    return names && std::ranges::find(*names, from) == names->end() &&
           std::ranges::find(*names, to) != names->end();
}

// Whether an unnamed file can be given a name: through its link in /proc/self/fd, which any user
// may link, where /proc is mounted.
bool CanLinkUnnamed()
{
    return access("/proc/self/fd", X_OK) == 0;
}

// O_TMPFILE is refused so by a file system that has no unnamed files.
bool NoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// What an id that the job's user namespace shows stands for.
enum class Shown {
    MAPPED,   // one id of the machine's
    UNMAPPED, // none that the map covers
    // The overflow id, which the kernel shows for any id that the map does not cover, within a map
    // that covers it too, as a container's covers its own nobody: the map cannot tell which.
    OVERFLOW_ID,
};

// How the map (/proc/self/uid_map or gid_map) shows an id; the overflow id is read from its
// setting (/proc/sys/kernel/overflowuid or overflowgid). A map that covers every id, as outside a
// container, maps each; so does one that cannot be read, as the job is then taken to run outside a
// container.
Shown ShownAs(const char* map, const char* overflow, unsigned long id)
{
    constexpr unsigned long EVERY_ID = 4294967295;
    constexpr unsigned long DEFAULT_OVERFLOW_ID = 65534;
    std::FILE* ranges = std::fopen(map, "re");
    if (ranges == nullptr)
        return Shown::MAPPED;
    unsigned long first = 0;
    unsigned long outside = 0;
    unsigned long count = 0;
    unsigned long covered = 0;
    bool mapped = false;
    while (std::fscanf(ranges, "%lu %lu %lu", &first, &outside, &count) == 3) {
        mapped |= id >= first && id - first < count;
        covered += count;
    }
    std::fclose(ranges);
    if (!mapped)
        return Shown::UNMAPPED;
    if (covered >= EVERY_ID)
        return Shown::MAPPED;
    std::FILE* setting = std::fopen(overflow, "re");
    unsigned long overflow_id = DEFAULT_OVERFLOW_ID;
    if (setting != nullptr) {
        if (std::fscanf(setting, "%lu", &overflow_id) != 1)
            overflow_id = DEFAULT_OVERFLOW_ID;
        std::fclose(setting);
    }
    return id == overflow_id ? Shown::OVERFLOW_ID : Shown::MAPPED;
}

// What a file system answers for a file that has no access list, or where it keeps none.
bool NoAccessList(int error)
{
    return error == ENODATA || error == EOPNOTSUPP;
}

// None where errno says that the file has no access list; else throws JobError, naming the file
// shown and the error.
std::optional<std::vector<char>> NoListOr(const fs::path& shown)
{
    if (NoAccessList(errno))
        return std::nullopt;
    CannotWrite(shown,
                ("its access list cannot be read: " + std::string(std::strerror(errno))).c_str());
}

// The access list of the file, in the kernel's form; none where it has none. Any other error, a
// shortage of memory or a file system's own, says nothing of the list, and throws JobError, naming
// the file shown: a list taken for none would give its mask's rights to the file's group. A list
// that grew between the question of its size and its reading is read again.
std::optional<std::vector<char>> AccessListOf(int descriptor, const fs::path& shown)
{
    // A list that keeps growing as it is read is a user's doing, and so many tries are enough.
    constexpr int READ_TRIES = 100;

    for (int tries = 0; tries < READ_TRIES; ++tries) {
        const ssize_t size = Retried([&] { return fgetxattr(descriptor, ACCESS_ACL, nullptr, 0); });
        if (size <= 0)
            return size == 0 ? std::make_optional<std::vector<char>>() : NoListOr(shown);
        std::vector<char> list(size);
        const ssize_t read =
            Retried([&] { return fgetxattr(descriptor, ACCESS_ACL, list.data(), list.size()); });
        if (read >= 0) {
            list.resize(read);
            return list;
        }
        if (errno != ERANGE)
            return NoListOr(shown);
    }
    return NoListOr(shown);
}

[[noreturn]] void CannotKeep(const fs::path& shown, const char* what)
{
    CannotWrite(shown,
                (std::string("its new file cannot keep its ") + what + ": " + std::strerror(errno))
                    .c_str());
}

// A file system that keeps written data until the file is closed (FUSE, NFS) tells of a write
// that failed only then: a copy of the descriptor is closed, and its answer taken, while the
// descriptor itself stays open to hold the file. A close cut short by a signal has closed the copy
// all the same, and is made again with another.
void PutOnDisk(int file, const fs::path& shown)
{
    const auto close_copy = [file] {
        const int copy = dup(file);
        return copy < 0 ? copy : close(copy);
    };
    if (Retried([file] { return fsync(file); }) != 0 || Retried(close_copy) != 0)
        CannotWrite(shown, std::strerror(errno));
}

// A rename is on disk only once its folder is. A folder that the job may not read cannot be opened
// to be synced; then the whole file system is, through the new file.
void PutFolderOnDisk(int folder, int file, const fs::path& shown)
{
    const Descriptor readable(
        Retried([&] { return openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    const int synced =
        Retried([&] { return readable.IsOpen() ? fsync(readable.Number()) : syncfs(file); });
    // A file system that has nothing of a folder to sync says so.
    if (synced != 0 && !(readable.IsOpen() && errno == EINVAL))
        CannotWrite(
            shown,
            ("its folder could not be put on disk: " + std::string(std::strerror(errno))).c_str());
}

// Where the new file cannot have the old one's group, the old group's members take the others'
// rights, and those of the job's group the group's: a right widens unless neither the group nor
// anyone else has any. The group's bits are the list's mask where there is a list, so they tell
// whether the group or anyone whom the list names has a right.
void KeepGroup(const struct stat& old_status, const struct stat& new_status, int new_file,
               const fs::path& shown)
{
    if (new_status.st_gid == old_status.st_gid)
        return;
    const bool mapped = GroupMapped(old_status.st_gid);
    if (mapped && Retried([&] { return fchown(new_file, -1, old_status.st_gid); }) == 0)
        return;
    if ((old_status.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    if (!mapped)
        CannotWrite(shown, "its new file cannot keep its group, which the job's user namespace "
                           "does not map");
    CannotKeep(shown, "group");
}

// One try at a new file under the name: the file made there, open for writing and locked as the
// job's own; none where the name is taken, and another is to be tried. It is taken by another file
// where one bore it already, or where the name no longer names the file made (a user's doing, left
// as it is); and by another job that removes leftovers and took the file made for one, between its
// making and its lock: that job's lock came first, and this one removes the file again, as that one
// leaves a file that this one has open for writing. Throws JobError where the file cannot be made,
// or where the job cannot tell whether the name names it, which then stays, for a later job to take
// for a leftover.
Descriptor MadeUnder(int folder, const std::string& name, const fs::path& shown)
{
    constexpr int FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    constexpr mode_t OWNER_ONLY = 0600;

    Descriptor file(Retried([&] { return openat(folder, name.c_str(), FLAGS, OWNER_ONLY); }));
    if (!file.IsOpen() && errno == EEXIST)
        return file;
    if (!file.IsOpen())
        CannotWrite(shown, std::strerror(errno));
    const FileId made = IdOf(file.Number());
    if (made == FileId{})
        CannotWrite(shown, std::strerror(errno));
    const NameAt named = IdAt(folder, name);
    if (named.NamesOtherThan(made))
        return Descriptor();
    if (named != made)
        CannotWrite(shown, std::strerror(named.error));
    // Where the file system gives no such lock, its writer alone keeps it from being taken for a
    // leftover, as for an unnamed file.
    if (!Lock(file.Number(), F_WRLCK) && HeldByAnother(errno)) {
        // What cannot be removed is a leftover, which a later job removes.
        Retried([&] { return unlinkat(folder, name.c_str(), 0); });
        return Descriptor();
    }
    return file;
}

// Copies the bytes of one file into another, which is empty.
void CopyBytes(int from, int to, const fs::path& shown)
{
    constexpr size_t PIECE_BYTES = 1 << 20;

    std::vector<char> piece(PIECE_BYTES);
    for (off_t offset = 0;;) {
        const ssize_t got =
            Retried([&] { return pread(from, piece.data(), piece.size(), offset); });
        if (got < 0)
            CannotWrite(shown, std::strerror(errno));
        if (got == 0)
            return;
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote =
                Retried([&] { return pwrite(to, piece.data() + put, got - put, offset + put); });
            if (wrote < 0)
                CannotWrite(shown, std::strerror(errno));
            if (wrote == 0)
                CannotWrite(shown, "the file system took none of a write");
            put += wrote;
        }
        offset += got;
    }
}

// Gives the old file's bytes back under its name in a copy, where the file system took the name
// and cannot link the old file: a FUSE daemon without hard links (the library's default, sshfs
// against a server without them) hid it as ".fuse_hidden*", and removes that name once the job
// lets the file go, whatever name it then bears, so that a rename of the hidden name back would
// lose it then. Without hard links the file has no other name to keep. The copy keeps the old
// file's permissions and owner as a saved file does, and is put on disk before it takes the name.
// Throws JobError, naming the file shown, where it cannot, with the copy removed.
void CopyBack(int folder, int old_file, const std::string& name, const fs::path& shown)
{
    Descriptor copy;
    std::string made; // its name, once it is made
    try {
        for (int tries = 0; tries < NEW_NAME_TRIES && !copy.IsOpen(); ++tries) {
            const std::string tried = UniqueName();
            copy = MadeUnder(folder, tried, shown);
            made = copy.IsOpen() ? tried : "";
        }
        if (!copy.IsOpen())
            CannotWrite(shown, "no free name for its copy");
        CopyBytes(old_file, copy.Number(), shown);
        KeepPermissions(old_file, copy.Number(), shown);
        KeepOwner(old_file, copy.Number());
        PutOnDisk(copy.Number(), shown);
        const FileId id = IdOf(copy.Number());
        if (Retried([&] { return renameat(folder, made.c_str(), folder, name.c_str()); },
                    [&] { return Renamed(folder, made, name, id); }) != 0)
            CannotWrite(shown, std::strerror(errno));
    } catch (const JobError&) {
        // What cannot be removed is a leftover, which a later job removes.
        if (!made.empty() && IdAt(folder, made) == IdOf(copy.Number()))
            Retried([&] { return unlinkat(folder, made.c_str(), 0); });
        throw;
    }
}

// Links the old file under a new name and renames that over its own; false where it cannot be
// linked. Throws JobError, naming the file shown, where the rename fails, with the link removed.
bool LinkedBack(int folder, int old_file, const std::string& name, const fs::path& shown)
{
    const auto fresh = LinkUnderNewName(folder, old_file);
    if (!fresh)
        return false;
    if (Retried([&] { return renameat(folder, fresh->c_str(), folder, name.c_str()); },
                [&] { return Renamed(folder, *fresh, name, IdOf(old_file)); }) != 0) {
        const int error = errno;
        // What cannot be removed is a leftover, which a later job removes.
        Retried([&] { return unlinkat(folder, fresh->c_str(), 0); });
        CannotWrite(shown, std::strerror(error));
    }
    return true;
}

// Gives the old file, which the job holds open, its name back where a failed rename took it: links
// it under a new name and renames that over its own, or where it cannot be linked, gives its bytes
// back in a copy. The file system may have put the hiding of the old file on disk already, as the
// sync of a copy does, so the name is given back only once the folder is on disk too. Answers what
// the user must be told: nothing where the old file, or its copy, bears its name.
std::string GiveBack(int folder, int old_file, const std::string& name, const fs::path& shown)
{
    if (StillNamed(folder, old_file, name))
        return "";
    try {
        if (!LinkedBack(folder, old_file, name, shown))
            CopyBack(folder, old_file, name, shown);
        PutFolderOnDisk(folder, old_file, shown);
        return "";
    } catch (const JobError& error) {
        const std::string said = error.what();
        const size_t named = ("cannot write " + shown.string() + ": ").size();
        return "; the old file may be lost, as its name could not be given back to it: " +
               said.substr(std::min(said.size(), named));
    }
}

} // namespace

NewFile::NewFile(int folder, fs::path shown) : m_folder(folder), m_shown(std::move(shown))
{
    RemoveLeftovers(m_folder);
    if (CanLinkUnnamed())
        CreateUnnamed();
    if (!m_file.IsOpen())
        CreateNamed();
}

NewFile::~NewFile()
{
    // What cannot be removed is a leftover, which a later job removes.
    if (!m_name.empty() && IdAt(m_folder, m_name) == IdOf(m_file.Number()))
        Retried([&] { return unlinkat(m_folder, m_name.c_str(), 0); });
}

// Leaves the descriptor closed where the file system has no unnamed files.
void NewFile::CreateUnnamed()
{
    constexpr mode_t OWNER_ONLY = 0600;

    m_file = Descriptor(Retried(
        [&] { return openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, OWNER_ONLY); }));
    if (!m_file.IsOpen()) {
        if (!NoUnnamedFiles(errno))
            CannotWrite(m_shown, std::strerror(errno));
        return;
    }
    // Unnamed, it is no other process's to open; once it is linked, where the file system gives no
    // such lock, its writer alone keeps it from being taken for a leftover, which is removed only
    // where nobody writes it.
    (void)Lock(m_file.Number(), F_WRLCK);
}

void NewFile::CreateNamed()
{
    for (int tries = 0; tries < NEW_NAME_TRIES; ++tries) {
        const std::string name = UniqueName();
        m_file = MadeUnder(m_folder, name, m_shown);
        if (m_file.IsOpen()) {
            m_name = name;
            return;
        }
    }
    CannotWrite(m_shown, "no free name for its new file");
}

void NewFile::Link()
{
    const auto name = LinkUnderNewName(m_folder, m_file.Number());
    if (!name)
        CannotWrite(m_shown,
                    errno == EEXIST ? "no free name for its new file" : std::strerror(errno));
    m_name = *name;
}

// A rename that a signal cut short may have been made: then the new file bears the name, and its
// own name is gone.
void NewFile::Replace(const std::string& name, int old_file)
{
    PutOnDisk(m_file.Number(), m_shown);
    if (m_name.empty())
        Link();
    const FileId id = IdOf(m_file.Number());
    if (id == FileId{})
        CannotWrite(m_shown, std::strerror(errno));
    // No job removes a file that this one holds and writes; a user may have.
    const NameAt named = IdAt(m_folder, m_name);
    if (named.NamesOtherThan(id)) {
        m_name.clear();
        CannotWrite(m_shown, "its new file was removed while the job ran");
    }
    if (named != id)
        CannotWrite(m_shown, std::strerror(named.error));
    // Held as the old file was, the new one passes from hand to hand. The file system that gave the
    // old file its hold gives this one too; where it gave none, the job said so, and the file is
    // the last saver's either way.
    (void)Retried([&] { return flock(m_file.Number(), LOCK_EX | LOCK_NB); });
    if (Retried([&] { return renameat(m_folder, m_name.c_str(), m_folder, name.c_str()); },
                [&] { return Renamed(m_folder, m_name, name, id); }) != 0) {
        const std::string reason = std::strerror(errno);
        CannotWrite(m_shown, (reason + GiveBack(m_folder, old_file, name, m_shown)).c_str());
    }
    m_name.clear();
    // Once it bears the name, it is read as any other file. An unlock of a whole file needs nothing
    // that can run short, and the lock would go with the descriptor anyway.
    (void)Lock(m_file.Number(), F_UNLCK);
    PutFolderOnDisk(m_folder, m_file.Number(), m_shown);
}

std::string LinkOf(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

int LeaseRefusal(int descriptor)
{
    const LeaseSignalIgnored ignored;
    if (Retried([descriptor] { return fcntl(descriptor, F_SETLEASE, F_RDLCK); }) != 0)
        return errno;
    // A lease that the descriptor holds is always given back: the call cannot fail but by a
    // signal, which Retried answers.
    (void)Retried([descriptor] { return fcntl(descriptor, F_SETLEASE, F_UNLCK); });
    return 0;
}

// The kernel's word on a network volume covers this machine's processes alone, unless the server
// backs the lease, which the job cannot tell; a FUSE daemon may serve other views than the
// kernel's, or another machine, and the folder behind a view has writers of its own.
const char* HiddenWriters(int descriptor)
{
    struct statfs volume {};
    if (Retried([&] { return fstatfs(descriptor, &volume); }) != 0)
        return "its volume does not say what it is";
    const auto type = static_cast<uint32_t>(volume.f_type);
    if (type == FUSE_SUPER_MAGIC)
        return "a FUSE volume shows the kernel only the writers that go through it";
    if (std::ranges::find(NETWORK_VOLUMES, type) != std::end(NETWORK_VOLUMES))
        return "a network volume shows the kernel only this machine's writers";
    return nullptr;
}

// Answers "a file that another job is writing" where the file bears a job's new file's name; "held
// by another program" where it bears another name and a process holds a lock for writing on any
// part of it (lockf's, or an open file's, which a reader's lock meets); and none where neither is
// seen, also where the kernel cannot say. A file of a new file's name is only ever the new file of
// a job, whole only once the job has renamed it: it is still being written, or what a job that was
// killed left. Its lock does not always tell, as the locks of a FUSE view and of the folder behind
// it do not meet; the name that the kernel resolved does, whichever link or view led to it (where
// /proc is missing, only the lock tells).
const char* WriterOf(int descriptor)
{
    constexpr const char* A_JOBS = "a file that another job is writing";

    std::string resolved(PATH_MAX, '\0');
    const ssize_t length = Retried(
        [&] { return readlink(LinkOf(descriptor).c_str(), resolved.data(), resolved.size()); });
    if (length > 0 && IsNewFileName(fs::path(resolved.substr(0, length)).filename().string()))
        return A_JOBS;

    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (Retried([&] { return fcntl(descriptor, F_OFD_GETLK, &lock); }) != 0 ||
        lock.l_type == F_UNLCK)
        return nullptr;
    // A job locks so only its new file, which its name told; a lock of a file of another name is
    // another program's.
    return "held by another program";
}

bool MayActAsOwnerOf(int descriptor)
{
    const int flags = Retried([descriptor] { return fcntl(descriptor, F_GETFL); });
    if (flags < 0 || Retried([&] { return fcntl(descriptor, F_SETFL, flags | O_NOATIME); }) != 0)
        return false;
    // Kept, O_NOATIME would only spare the file's access time the job's reads.
    (void)Retried([&] { return fcntl(descriptor, F_SETFL, flags); });
    return true;
}

bool OwnerMapped(int descriptor)
{
    struct stat status {};
    if (Retried([&] { return fstat(descriptor, &status); }) != 0)
        return false;
    const Shown owner =
        ShownAs("/proc/self/uid_map", "/proc/sys/kernel/overflowuid", status.st_uid);
    return owner == Shown::MAPPED || (owner == Shown::OVERFLOW_ID && MayActAsOwnerOf(descriptor));
}

bool GroupMapped(gid_t group)
{
    return ShownAs("/proc/self/gid_map", "/proc/sys/kernel/overflowgid", group) == Shown::MAPPED;
}

void KeepOwner(int old_file, int new_file)
{
    struct stat old_status {};
    struct stat new_status {};
    if (Retried([&] { return fstat(old_file, &old_status); }) == 0 &&
        Retried([&] { return fstat(new_file, &new_status); }) == 0 &&
        new_status.st_uid != old_status.st_uid && OwnerMapped(old_file))
        // Anyone else makes the file their own.
        (void)Retried([&] { return fchown(new_file, old_status.st_uid, -1); });
}

void KeepPermissions(int old_file, int new_file, const fs::path& shown)
{
    struct stat old_status {};
    struct stat new_status {};
    if (Retried([&] { return fstat(old_file, &old_status); }) != 0 ||
        Retried([&] { return fstat(new_file, &new_status); }) != 0)
        CannotWrite(shown, std::strerror(errno));

    if (const auto list = AccessListOf(old_file, shown)) {
        if (Retried([&] {
                return fsetxattr(new_file, ACCESS_ACL, list->data(), list->size(), 0);
            }) != 0)
            CannotKeep(shown, "access list");
    } else if (Retried([&] { return fremovexattr(new_file, ACCESS_ACL); }) != 0 &&
               !NoAccessList(errno)) {
        CannotKeep(shown, "access list");
    }
    KeepGroup(old_status, new_status, new_file, shown);
    if (Retried([&] { return fchmod(new_file, old_status.st_mode & ACCESSPERMS); }) != 0)
        CannotKeep(shown, "mode");
}

} // namespace site
