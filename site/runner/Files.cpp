#include "site/runner/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace site {
namespace {

[[noreturn]] void CannotRead(const fs::path& path, const char* reason = std::strerror(errno))
{
    throw JobError("cannot read " + path.string() + ": " + reason);
}

[[noreturn]] void CannotWrite(const fs::path& path, const char* reason = std::strerror(errno))
{
    throw JobError("cannot write " + path.string() + ": " + reason);
}

fs::path Resolve(const fs::path& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path), error);
    if (error)
        CannotWrite(path, error.message().c_str());
    // The new file would take the link's place.
    if (fs::is_symlink(resolved, error))
        CannotWrite(path, "a link to a file that does not exist");
    return resolved;
}

// Those of the file that is replaced, or else what any new file gets.
mode_t PermissionsFor(const fs::path& path)
{
    constexpr mode_t READ_WRITE_FOR_ALL = 0666;

    struct stat status {};
    if (stat(path.c_str(), &status) == 0)
        return status.st_mode & ACCESSPERMS;
    const mode_t mask = umask(0);
    umask(mask);
    return READ_WRITE_FOR_ALL & ~mask;
}

// Whether the open file still bears the name.
bool Names(const std::string& name, int file)
{
    struct stat named {};
    struct stat open_file {};
    return lstat(name.c_str(), &named) == 0 && fstat(file, &open_file) == 0 &&
           named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
}

bool IsEmpty(int file)
{
    struct stat status {};
    return fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

} // namespace

FileImage::FileImage(fs::path path) : m_path(std::move(path))
{
    struct stat status {};
    if (stat(m_path.c_str(), &status) != 0)
        CannotRead(m_path);
    if (!S_ISREG(status.st_mode))
        CannotRead(m_path, "not a regular file");
    m_size = status.st_size;
    m_file = open(m_path.c_str(), O_RDONLY);
    if (m_file < 0)
        CannotRead(m_path);
}

FileImage::~FileImage()
{
    close(m_file);
}

void FileImage::Read(uint64_t offset, std::span<uint8_t> out) const
{
    while (!out.empty() && offset < m_size) {
        const ssize_t got =
            pread(m_file, out.data(), std::min<uint64_t>(out.size(), m_size - offset),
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

ReplacementFile::ReplacementFile(const fs::path& path)
    : m_path(path), m_target(Resolve(path)), m_temporary(m_target.string() + ".XXXXXX"),
      m_file(mkstemp(m_temporary.data()))
{
    if (m_file < 0)
        CannotWrite(m_path);
}

ReplacementFile::~ReplacementFile()
{
    close(m_file);
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
}

void ReplacementFile::Write(uint64_t offset, std::span<const uint8_t> bytes)
{
    constexpr uint64_t GAP_PIECE_BYTES = 1 << 20;

    if (m_size < offset) {
        const std::vector<uint8_t> blank(std::min(offset - m_size, GAP_PIECE_BYTES), BLANK_BYTE);
        while (m_size < offset)
            Append(std::span(blank).first(std::min<uint64_t>(blank.size(), offset - m_size)));
    }
    Append(bytes);
}

void ReplacementFile::Append(std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(m_file, bytes.data(), bytes.size());
        if (written < 0)
            CannotWrite(m_path);
        bytes = bytes.subspan(written);
        m_size += written;
    }
}

void ReplacementFile::Commit()
{
    if (fchmod(m_file, PermissionsFor(m_target)) != 0 || fsync(m_file) != 0 ||
        rename(m_temporary.c_str(), m_target.c_str()) != 0)
        CannotWrite(m_path);
    m_temporary.clear();
}

FileLock::FileLock(const fs::path& path) : m_companion(Resolve(path).string() + ".lock")
{
    constexpr int ATTEMPTS = 100;
    constexpr int FLAGS = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    constexpr mode_t READ_WRITE_FOR_ALL = 0666;

    const auto in_use = [&] { return JobError(path.string() + " is in use by another job"); };
    // The job that holds the lock may remove the companion while this one opens it. Its lock is
    // then taken on a file that no longer bears the name, and is taken again on the new one.
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        m_file = open(m_companion.c_str(), FLAGS | O_CREAT, READ_WRITE_FOR_ALL);
        if (m_file < 0)
            CannotWrite(m_companion);
        if (flock(m_file, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(m_file);
            if (error == EWOULDBLOCK)
                throw in_use();
            CannotWrite(m_companion, std::strerror(error));
        }
        if (Names(m_companion, m_file))
            return;
        close(m_file);
        m_file = -1;
    }
    throw in_use();
}

// The companion goes while the lock is still held, so that no job can take a lock on it that is
// not the only one. One that is not empty is no companion, but a file of the user's.
FileLock::~FileLock()
{
    if (m_file < 0)
        return;
    if (IsEmpty(m_file) && Names(m_companion, m_file))
        unlink(m_companion.c_str());
    close(m_file);
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_companion(std::move(other.m_companion)), m_file(std::exchange(other.m_file, -1))
{}

void ReplacementFile::CheckPlace(const fs::path& path)
{
    const fs::path target = Resolve(path);
    if (access((target.parent_path() / ".").c_str(), W_OK) != 0)
        CannotWrite(path);
    if (!fs::exists(target))
        return;
    if (!fs::is_regular_file(target))
        CannotWrite(path, "not a regular file");
    if (access(target.c_str(), W_OK) != 0)
        CannotWrite(path);
}

} // namespace site
