// Measures nandsite on full-size jobs: the default operations, the skip scheme, four sockets and
// random data. Time is set against a baseline taken in the same run, so that the figures mean the
// same on any machine: copying the image into touched memory and comparing it, four times.
//
// Where the kernel cannot vouch for the image's times, as on a FUSE view, the job reads the image's
// bytes again at its end: the first job is measured again with its image through a FUSE view of
// the folder (bindfs), where one can be mounted, and so is that end check alone.
//
//     nandsite_bench NANDSITE FOLDER-FOR-THE-JOB-FILES
#include "site/runner/Files.h"
#include "site/runner/JobFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace site;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t FULL = 4016; // blocks: what the skip scheme makes of the part
constexpr uint32_t FEW = 8;
constexpr double MIB = 1 << 20;
constexpr double FIXED_MIB = 64;

struct Case {
    const char* engine;
    uint32_t data_blocks;
    uint32_t selected_blocks;
    double max_ratio;
};

constexpr Case CASES[] = {
    {"sequencer", FULL, PART.blocks, 8}, {"stream", FULL, PART.blocks, 8},
    {"cpu", FULL, PART.blocks, 40},      {"sequencer", FULL, FULL / 2, 8},
    {"sequencer", FULL, FULL / 4, 8},    {"sequencer", FEW, PART.blocks, 8},
    {"sequencer", FEW, FEW, 8},
};

struct Measurement {
    double seconds = 0;
    double peak_mib = 0;
};

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The shortest time and the largest peak. In a virtual machine the first run to need much memory
// also waits for the host to supply it, which can double its time.
Measurement OfThreeRuns(const std::function<Measurement()>& run)
{
    const Measurement a = run(), b = run(), c = run();
    return {std::min({a.seconds, b.seconds, c.seconds}),
            std::max({a.peak_mib, b.peak_mib, c.peak_mib})};
}

fs::path ImagePath(const fs::path& folder, uint32_t blocks)
{
    return folder / (std::to_string(blocks) + "-blocks.bin");
}

// Random all through, but for the bad-block marks.
void WriteImage(const fs::path& folder, uint32_t blocks)
{
    std::ofstream file(ImagePath(folder, blocks), std::ios::binary);
    file.exceptions(std::ios::failbit | std::ios::badbit);
    std::mt19937_64 random;
    std::vector<uint64_t> words(PART.PageBytes() / sizeof(uint64_t));
    char* const page = reinterpret_cast<char*>(words.data());
    for (uint32_t count = 0; count < blocks * PART.pages_per_block; ++count) {
        for (uint64_t& word : words)
            word = random();
        page[PART.main_bytes] = '\xFF';
        file.write(page, PART.PageBytes());
    }
}

// The image lies in the folder, or in a view of it.
fs::path WriteJob(const fs::path& folder, const Case& job, const fs::path& view = "")
{
    const fs::path path = folder / "job.toml";
    std::ofstream(path) << "image = " << view / ImagePath("", job.data_blocks) << "\nengine = \""
                        << job.engine << "\"\nblocks = [[0, " << job.selected_blocks - 1 << "]]\n"
                        << "[settings]\n\"Bad block handling type\" = 1\n"
                        << "[socket.1]\n[socket.2]\n[socket.3]\n[socket.4]\n";
    return path;
}

Measurement Run(std::string program, std::string job)
{
    const std::string log = job + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    char* const arguments[] = {program.data(), job.data(), nullptr};

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (error != 0 || wait4(child, &status, 0, &usage) != child || status != 0)
        throw std::runtime_error("the job did not pass: see " + log);
    return {SecondsSince(start), static_cast<double>(usage.ru_maxrss) / 1024};
}

Measurement RunBaseline(const fs::path& image)
{
    std::vector<char> source(fs::file_size(image));
    std::ifstream(image, std::ios::binary).read(source.data(), std::ssize(source));
    std::vector<char> copy(source.size(), 1);

    // Called through a pointer that the compiler cannot see through, or it would skip the compare.
    void* (*const volatile copy_bytes)(void*, const void*, size_t) = std::memcpy;
    const Clock::time_point start = Clock::now();
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        copy_bytes(copy.data(), source.data(), source.size());
        if (std::memcmp(copy.data(), source.data(), source.size()) != 0)
            throw std::runtime_error("the baseline's copy differs");
    }
    return {SecondsSince(start)};
}

void Report(const Case& job, const Measurement& measured, double baseline)
{
    const double image_mib = job.data_blocks * (PART.BlockBytes() / MIB);
    const double max_mib = FIXED_MIB + (job.data_blocks == FEW ? 0 : 1.5 * image_mib);
    const double ratio = measured.seconds / baseline;
    std::printf("%-10s %6u %9u %8.2f %11.1f %6.0f %9.0f %6.0f  %s\n", job.engine, job.data_blocks,
                job.selected_blocks, measured.seconds, ratio, job.max_ratio, measured.peak_mib,
                max_mib, ratio <= job.max_ratio && measured.peak_mib <= max_mib ? "ok" : "OVER");
}

// Runs a program of the host, found by its name, quietly; whether it ran and ended with 0.
bool RanQuietly(std::vector<std::string> command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> arguments;
    for (std::string& word : command)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int error =
        posix_spawnp(&child, arguments.front(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return error == 0 && waitpid(child, &status, 0) == child && status == 0;
}

// A FUSE view of the folder within it, unmounted with it; empty where none can be mounted here.
class FuseView {
public:
    explicit FuseView(const fs::path& folder) : m_view(folder / "view")
    {
        fs::create_directories(m_view);
        if (!RanQuietly({"bindfs", folder, m_view}))
            m_view.clear();
    }
    ~FuseView()
    {
        if (!m_view.empty())
            RanQuietly({"fusermount", "-u", m_view});
    }
    FuseView(const FuseView&) = delete;
    FuseView& operator=(const FuseView&) = delete;

    const fs::path& Path() const { return m_view; }

private:
    fs::path m_view;
};

// The end check of an image that the job has read as the site does, a window of 16 blocks at a
// time, twice (to program and to verify).
double SecondsOfTheEndCheck(const fs::path& image_path)
{
    const FileImage image(image_path);
    if (image.UnseenWriters().empty())
        throw std::runtime_error("the kernel vouches for " + image_path.string() +
                                 ", which the end check then does not read again");
    std::vector<uint8_t> window(16 * PART.BlockBytes());
    for (int pass = 0; pass < 2; ++pass) {
        for (uint64_t offset = 0; offset < uint64_t{PART.blocks} * PART.BlockBytes();
             offset += window.size())
            image.Read(offset, window);
    }
    const Clock::time_point start = Clock::now();
    image.CheckUnchanged();
    return SecondsSince(start);
}

struct ViewMeasurement {
    Measurement job;
    double end_check_seconds = 0;
};

// The first case with its image through a FUSE view; none where no view can be mounted.
std::optional<ViewMeasurement> MeasureThroughAView(const fs::path& nandsite, const fs::path& folder)
{
    const FuseView view(folder);
    if (view.Path().empty())
        return std::nullopt;
    const fs::path image = view.Path() / ImagePath("", FULL);
    return ViewMeasurement{
        OfThreeRuns([&] { return Run(nandsite, WriteJob(folder, CASES[0], "view")); }),
        std::min({SecondsOfTheEndCheck(image), SecondsOfTheEndCheck(image),
                  SecondsOfTheEndCheck(image)})};
}

void ReportThroughAView(const std::optional<ViewMeasurement>& measured,
                        const Measurement& on_the_folder)
{
    if (!measured) {
        std::printf("through a FUSE view: not measured, as no view could be mounted (bindfs)\n");
        return;
    }
    const Case& job = CASES[0];
    std::printf("through a FUSE view: %s %u blocks, %.2f s (%.2f x on the folder), peak %.0f MiB; "
                "of it, the end check of the image's %.0f MiB: %.2f s\n",
                job.engine, job.data_blocks, measured->job.seconds,
                measured->job.seconds / on_the_folder.seconds, measured->job.peak_mib,
                job.data_blocks * (PART.BlockBytes() / MIB), measured->end_check_seconds);
}

void Bench(const fs::path& nandsite, const fs::path& folder)
{
    fs::create_directories(folder);
    WriteImage(folder, FULL);
    WriteImage(folder, FEW);

    // The baseline comes last: a child's peak memory starts from its parent's.
    std::vector<Measurement> measurements;
    for (const Case& job : CASES)
        measurements.push_back(OfThreeRuns([&] { return Run(nandsite, WriteJob(folder, job)); }));
    const std::optional<ViewMeasurement> through_a_view = MeasureThroughAView(nandsite, folder);
    const double baseline =
        OfThreeRuns([&] { return RunBaseline(ImagePath(folder, FULL)); }).seconds;
    fs::remove(ImagePath(folder, FULL));

    std::printf("baseline: %.2f s; every time is the best of three\n", baseline);
    std::printf("engine     blocks  selected  seconds  x baseline  limit  peak MiB  limit\n");
    for (size_t index = 0; index < measurements.size(); ++index)
        Report(CASES[index], measurements[index], baseline);
    ReportThroughAView(through_a_view, measurements.front());
}

} // namespace

int main(int argc, char** argv)
try {
    if (argc != 3)
        throw std::runtime_error("usage: nandsite_bench NANDSITE FOLDER");
    Bench(argv[1], argv[2]);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "nandsite_bench: %s\n", error.what());
    return 1;
}
