#include "site/runner/Dump.h"

#include "site/runner/Files.h"

#include <algorithm>

namespace site {

void LoadDump(const std::filesystem::path& path, NandPart& part)
{
    const NandGeometry& geometry = part.Geometry();
    const FileImage dump(path);
    std::vector<uint8_t> bytes(geometry.BlockBytes());
    for (uint32_t block = 0; uint64_t{block} * bytes.size() < dump.Size(); ++block) {
        dump.Read(uint64_t{block} * bytes.size(), bytes);
        for (uint32_t page = 0; page < geometry.pages_per_block; ++page)
            part.LoadPage(block, page,
                          Bytes(bytes).subspan(page * geometry.PageBytes(), geometry.PageBytes()));
    }
}

void SaveDump(const NandPart& part, const std::filesystem::path& path)
{
    const NandGeometry& geometry = part.Geometry();
    ReplacementFile dump(path);
    std::vector<uint8_t> bytes(geometry.BlockBytes());
    for (uint32_t block = 0, used = part.UsedBlocks(); block < used; ++block) {
        for (uint32_t page = 0; page < geometry.pages_per_block; ++page)
            std::ranges::copy(part.Page(block, page), &bytes[page * geometry.PageBytes()]);
        dump.Write(uint64_t{block} * bytes.size(), bytes);
    }
    dump.Commit();
}

} // namespace site
