// The job file. README.md describes it.
#pragma once

#include "site/firmware/Job.h"
#include "site/firmware/Sectors.h"
#include "site/nand/NandConfig.h"

#include <filesystem>

namespace site {

// The part that the module is built for.
constexpr NandGeometry PART = {
    .blocks = 4096, .pages_per_block = 64, .main_bytes = 2048, .spare_bytes = 64};
constexpr uint64_t PART_BYTES = uint64_t{PART.blocks} * PART.BlockBytes();

// A path is empty where the job names no file.
struct SocketPlan {
    std::filesystem::path file;
    std::vector<uint32_t> bad_blocks;
    NandConfig part = {.geometry = PART};
};

struct JobFile {
    std::filesystem::path image;
    Operations operations = DEFAULT_OPERATIONS;
    Engine engine = Engine::Sequencer;
    Selection blocks;
    std::filesystem::path read_to; // empty unless the job reads
    Settings settings;
    std::map<uint32_t, SocketPlan> sockets; // by number

    // The files that the job writes, with where the job file names each, as
    // "job.toml:5: socket.1.file".
    std::map<std::filesystem::path, std::string> written;
};

// Checks all that can be known before the job runs without touching a file: the files that it
// writes are checked when they are taken. Throws JobError.
JobFile ReadJobFile(const std::filesystem::path& path);

// As the job file spells it.
std::string_view NameOf(Operation operation);

} // namespace site
