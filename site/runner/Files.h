// The files of a job. Whatever goes wrong with one is a JobError that names it.
#pragma once

#include "site/firmware/Image.h"

#include <filesystem>
#include <stdexcept>

namespace site {

// The job is unusable, or one of its files is. The text is one line, for the user.
struct JobError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An image or a dump that stays in its file, and so takes no memory.
class FileImage final : public Image {
public:
    explicit FileImage(std::filesystem::path path);
    ~FileImage() override;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;

    uint64_t Size() const override { return m_size; }
    void Read(uint64_t offset, std::span<uint8_t> out) const override;

private:
    std::filesystem::path m_path;
    int m_file = -1;
    uint64_t m_size = 0;
};

// Replaces a file only once the new contents are complete. Without a Commit nothing changes.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::filesystem::path& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Offsets must ascend; what lies between two writes is blank.
    void Write(uint64_t offset, std::span<const uint8_t> bytes);
    uint64_t Size() const { return m_size; }
    void Commit();

    // Tells early, touching nothing, of a place that can never be written.
    static void CheckPlace(const std::filesystem::path& path);

private:
    void Append(std::span<const uint8_t> bytes);

    std::filesystem::path m_path;
    std::filesystem::path m_target; // behind any symbolic link
    std::string m_temporary;
    int m_file = -1;
    uint64_t m_size = 0;
};

// Holds a file that the job writes against any other job, until it is destroyed; throws JobError
// at once when another job holds it. The lock lies on a companion beside the file, "NAME.lock",
// not on the file itself: a save replaces the file by rename, and a lock on the old one would hold
// nothing from then on. The lock is the kernel's, so it dies with the process that held it: a
// companion that a crashed job left behind stops no one, and the next job removes it.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock& operator=(FileLock&&) = delete;

private:
    std::string m_companion;
    int m_file = -1;
};

} // namespace site
