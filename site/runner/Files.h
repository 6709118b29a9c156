// The files of a job. Whatever goes wrong with one is a JobError that names it.
#pragma once

#include "site/firmware/Image.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace site {

// The job is unusable, or one of its files is. The text is one line, for the user.
struct JobError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

private:
    int m_number;
};

// An image or a dump that stays in its file, and so takes no memory.
class FileImage final : public Image {
public:
    // Only a regular file: a FIFO or a device is refused before it can stall the job.
    explicit FileImage(std::filesystem::path path);
    FileImage(int folder, const std::string& name, std::filesystem::path shown);

    uint64_t Size() const override { return m_size; }
    void Read(uint64_t offset, std::span<uint8_t> out) const override;

private:
    FileImage(int folder, const std::string& name, std::filesystem::path shown, int flags);

    std::filesystem::path m_path;
    Descriptor m_file;
    uint64_t m_size = 0;
};

// The name that a file gets beside the one that it will replace while its new contents are
// written; no job may name a file so. A job that was killed leaves it, and the next job that
// writes the same file removes it.
constexpr std::string_view SAVING_SUFFIX = ".saving";

// A file that the job writes, named once when the job starts and held against every other job
// until it is destroyed. Its folder is kept open and every later step goes through it, so that
// neither a link nor a folder re-pointed while the job runs sends a load or a save anywhere else.
//
// The hold is the kernel's, so it goes with the process that held it, however that ends. It is a
// name in the abstract socket namespace, made of the folder's device and inode and of the file's
// name there: no job can name it, as it is no file, and no file that a job saves can take its place
// or stand in its way.
class OutputFile {
public:
    // Throws JobError at once when another job holds the file, or when it cannot be written.
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(OutputFile&&) noexcept = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile& operator=(OutputFile&&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // What the file holds before the job, when it is there.
    bool Exists() const;
    FileImage Contents() const;

    // Creates the file that becomes the new one, in the folder and under the name where it will
    // be written: the last check that it can be saved, made before the job's first operation.
    void BeginReplacement();

    // Offsets must ascend; what lies between two writes is blank. Restart empties it again.
    void Write(uint64_t offset, std::span<const uint8_t> bytes);
    uint64_t Size() const { return m_size; }
    void Restart();

    // Replaces the file. Without it the file stays as it was.
    void Commit();

private:
    void Append(std::span<const uint8_t> bytes);
    std::string Replacement() const { return m_name + std::string(SAVING_SUFFIX); }

    std::filesystem::path m_path;     // as the job names it, for messages
    std::filesystem::path m_resolved; // what it named when it was taken
    Descriptor m_folder;
    std::string m_name;
    Descriptor m_hold;
    Descriptor m_replacement;
    uint64_t m_size = 0;
};

} // namespace site
