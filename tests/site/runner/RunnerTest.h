// Runs nandsite in a folder of its own. It runs within the test's process, so that the tests work
// under emulation too; the examples are run through the program itself.
#pragma once

#include "site/runner/Runner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gmock/gmock.h>

class RunnerTest : public testing::Test {
protected:
    struct Outcome {
        int status = 0;
        std::string out;
        std::string err;

        friend void PrintTo(const Outcome& outcome, std::ostream* stream)
        {
            *stream << "status " << outcome.status << '\n' << outcome.out << outcome.err;
        }
    };

    RunnerTest()
    {
        std::string name = std::filesystem::temp_directory_path() / "nandsite-XXXXXX";
        folder = mkdtemp(name.data());
    }

    ~RunnerTest() override { std::filesystem::remove_all(folder); }

    void WriteFile(const std::string& name, const std::string& contents) const
    {
        std::ofstream(folder / name, std::ios::binary) << contents;
    }

    std::string ReadFile(const std::string& name) const
    {
        return (std::ostringstream() << std::ifstream(folder / name).rdbuf()).str();
    }

    // The names and sizes of the files but the job's.
    std::map<std::string, uintmax_t> Files() const
    {
        std::map<std::string, uintmax_t> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files[entry.path().filename()] = entry.file_size();
        files.erase("job.toml");
        return files;
    }

    std::string JobPath(const std::string& job) const
    {
        WriteFile("job.toml", job);
        return folder / "job.toml";
    }

    static Outcome RunWith(const std::vector<std::string>& arguments, bool terminal = false)
    {
        std::ostringstream out;
        std::ostringstream err;
        const int status = site::RunNandsite(arguments, out, err, terminal);
        return {status, out.str(), err.str()};
    }

    // Strict: whatever the site holds against the module fails the job.
    Outcome Run(const std::string& job) const { return RunWith({"--strict", JobPath(job)}); }

    std::filesystem::path folder;
};
