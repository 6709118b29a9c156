#include "site/runner/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace site {
namespace {

// Not blocking, so that a FIFO cannot stall the job before it is seen not to be a regular file.
constexpr int READ_FLAGS = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

[[noreturn]] void CannotRead(const fs::path& path, const char* reason = std::strerror(errno))
{
    throw JobError("cannot read " + path.string() + ": " + reason);
}

[[noreturn]] void CannotWrite(const fs::path& path, const char* reason = std::strerror(errno))
{
    throw JobError("cannot write " + path.string() + ": " + reason);
}

// The path with every link that leads somewhere followed; a link that leads nowhere is left.
fs::path Resolve(const fs::path& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path), error);
    if (error)
        CannotWrite(path, error.message().c_str());
    return resolved;
}

// Those of the file that is replaced, or else what any new file gets.
mode_t PermissionsFor(int folder, const std::string& name)
{
    constexpr mode_t READ_WRITE_FOR_ALL = 0666;

    struct stat status {};
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return status.st_mode & ACCESSPERMS;
    const mode_t mask = umask(0);
    umask(mask);
    return READ_WRITE_FOR_ALL & ~mask;
}

// A rename may replace a file in a folder with the sticky bit only for the owner of one of them.
bool MayReplace(const struct stat& folder, const struct stat& file)
{
    const uid_t user = geteuid();
    return (folder.st_mode & S_ISVTX) == 0 || user == 0 || user == folder.st_uid ||
           user == file.st_uid;
}

// The name of the hold on a file, in the abstract socket namespace: a leading zero byte, then a
// text. A file's name may be longer than such a name, so it is given by a hash; two names with one
// hash would only keep their jobs from running at once.
std::string HoldName(const struct stat& folder, const std::string& name)
{
    constexpr uint64_t FNV_OFFSET_BASIS = 0xCBF29CE484222325;
    constexpr uint64_t FNV_PRIME = 0x100000001B3;

    uint64_t hash = FNV_OFFSET_BASIS;
    for (const unsigned char byte : name)
        hash = (hash ^ byte) * FNV_PRIME;
    char text[80];
    std::snprintf(text, sizeof text, "nandsite %llx %llx %016llx",
                  static_cast<unsigned long long>(folder.st_dev),
                  static_cast<unsigned long long>(folder.st_ino),
                  static_cast<unsigned long long>(hash));
    return std::string(1, '\0') + text;
}

// The socket's address is the hold: the kernel gives it to one socket at a time, and takes it back
// when the socket is closed.
Descriptor Hold(const std::string& hold_name, const fs::path& path)
{
    Descriptor hold(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!hold.IsOpen())
        CannotWrite(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::ranges::copy(hold_name, address.sun_path);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + hold_name.size());
    if (bind(hold.Number(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno == EADDRINUSE)
            throw JobError(path.string() + " is in use by another job");
        CannotWrite(path);
    }
    return hold;
}

} // namespace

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

FileImage::FileImage(fs::path path) : FileImage(AT_FDCWD, path, path, READ_FLAGS) {}

// A name that was resolved must not have become a link since.
FileImage::FileImage(int folder, const std::string& name, fs::path shown)
    : FileImage(folder, name, std::move(shown), READ_FLAGS | O_NOFOLLOW)
{}

FileImage::FileImage(int folder, const std::string& name, fs::path shown, int flags)
    : m_path(std::move(shown)), m_file(openat(folder, name.c_str(), flags))
{
    struct stat status {};
    if (!m_file.IsOpen() || fstat(m_file.Number(), &status) != 0)
        CannotRead(m_path);
    if (!S_ISREG(status.st_mode))
        CannotRead(m_path, "not a regular file");
    m_size = status.st_size;
}

void FileImage::Read(uint64_t offset, std::span<uint8_t> out) const
{
    while (!out.empty() && offset < m_size) {
        const ssize_t got =
            pread(m_file.Number(), out.data(), std::min<uint64_t>(out.size(), m_size - offset),
                  static_cast<off_t>(offset));
        if (got < 0)
            CannotRead(m_path);
        if (got == 0)
            CannotRead(m_path, "it has become shorter");
        out = out.subspan(got);
        offset += got;
    }
    std::fill(out.begin(), out.end(), BLANK_BYTE);
}

OutputFile::OutputFile(const fs::path& path)
    : m_path(path), m_resolved(Resolve(path)), m_name(m_resolved.filename())
{
    if (m_name.empty())
        CannotWrite(m_path, "expected the name of a file");
    if (m_name.ends_with(SAVING_SUFFIX))
        CannotWrite(m_path, "a name that ends in \".saving\" is kept for a file being saved");
    m_folder = Descriptor(open(m_resolved.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat folder {};
    if (!m_folder.IsOpen() || fstat(m_folder.Number(), &folder) != 0)
        CannotWrite(m_path);
    m_hold = Hold(HoldName(folder, m_name), m_path);

    // What could keep the file from being replaced at the end of the job.
    struct stat file {};
    if (fstatat(m_folder.Number(), m_name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            CannotWrite(m_path);
        return;
    }
    // A link that resolving left in place leads nowhere; the new file would take its place.
    if (S_ISLNK(file.st_mode))
        CannotWrite(m_path, "a link to a file that does not exist");
    if (!S_ISREG(file.st_mode))
        CannotWrite(m_path, "not a regular file");
    if (faccessat(m_folder.Number(), m_name.c_str(), W_OK, 0) != 0)
        CannotWrite(m_path);
    if (!MayReplace(folder, file))
        CannotWrite(m_path, "another user's file, in a folder where only its owner may replace it");
}

OutputFile::~OutputFile()
{
    if (m_replacement.IsOpen())
        unlinkat(m_folder.Number(), Replacement().c_str(), 0);
}

bool OutputFile::Exists() const
{
    struct stat file {};
    return fstatat(m_folder.Number(), m_name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0;
}

FileImage OutputFile::Contents() const
{
    return FileImage(m_folder.Number(), m_name, m_path);
}

// While this job holds the file no other job writes the replacement's name, so whatever bears it
// is what a job that was killed left.
void OutputFile::BeginReplacement()
{
    constexpr int FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    constexpr mode_t OWNER_ONLY = 0600;

    unlinkat(m_folder.Number(), Replacement().c_str(), 0);
    m_replacement = Descriptor(openat(m_folder.Number(), Replacement().c_str(), FLAGS, OWNER_ONLY));
    if (!m_replacement.IsOpen())
        CannotWrite(m_resolved.parent_path() / Replacement());
    m_size = 0;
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
    while (!bytes.empty()) {
        const ssize_t written =
            pwrite(m_replacement.Number(), bytes.data(), bytes.size(), static_cast<off_t>(m_size));
        if (written < 0)
            CannotWrite(m_path);
        bytes = bytes.subspan(written);
        m_size += written;
    }
}

void OutputFile::Restart()
{
    if (ftruncate(m_replacement.Number(), 0) != 0)
        CannotWrite(m_path);
    m_size = 0;
}

void OutputFile::Commit()
{
    const int replacement = m_replacement.Number();
    if (fchmod(replacement, PermissionsFor(m_folder.Number(), m_name)) != 0 ||
        fsync(replacement) != 0 ||
        renameat(m_folder.Number(), Replacement().c_str(), m_folder.Number(), m_name.c_str()) != 0)
        CannotWrite(m_path);
    m_replacement = Descriptor();
}

} // namespace site
