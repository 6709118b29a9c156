/*
 * Copies cells between a part and a file one block at a time, with block b at offset b *
 * BlockBytes() and its pages in order inside it.
 */
#include "site/runner/Dump.h"

#include <algorithm>

namespace site {

void LoadDump(const OutputFile& dump, NandPart& part)
{
    const NandGeometry& geometry = part.Geometry();
    const uint64_t part_bytes = uint64_t{geometry.blocks} * geometry.BlockBytes();
    const FileImage contents = dump.Contents();
    // Checked before the first LoadPage, so a dump that is too large leaves the part untouched.
    if (contents.Size() > part_bytes) {
        throw JobError(dump.Path().string() + " is larger than the part (" +
                       std::to_string(part_bytes) + " bytes)");
    }
    std::vector<uint8_t> bytes(geometry.BlockBytes());
    // With blocks of 128 KiB, a dump of 200 KiB loads blocks 0 and 1, and the last 56 KiB read as
    // 0xFF. Blocks past the dump's end keep what they held.
    for (uint32_t block = 0; uint64_t{block} * bytes.size() < contents.Size(); ++block) {
        contents.Read(uint64_t{block} * bytes.size(), bytes);
        for (uint32_t page = 0; page < geometry.pages_per_block; ++page)
            part.LoadPage(block, page,
                          Bytes(bytes).subspan(page * geometry.PageBytes(), geometry.PageBytes()));
    }
}

void SaveDump(const NandPart& part, OutputFile& dump)
{
    const NandGeometry& geometry = part.Geometry();
    std::vector<uint8_t> bytes(geometry.BlockBytes());
    for (uint32_t block = 0, used = part.UsedBlocks(); block < used; ++block) {
        for (uint32_t page = 0; page < geometry.pages_per_block; ++page)
            std::ranges::copy(part.Page(block, page), &bytes[page * geometry.PageBytes()]);
        dump.Write(uint64_t{block} * bytes.size(), bytes);
    }
    dump.Commit();
}

} // namespace site
