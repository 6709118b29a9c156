// Jobs for the four FDM schemes, and their pages as the target's boot loader judges them.
#pragma once

#include "tests/module/schemes/SchemeJob.h"
#include "tests/module/schemes/mtk_icera/MtkImage.h"
#include "tests/support/BareScheme.h"

namespace fdm {

constexpr uint32_t MTK = 99;
constexpr uint32_t FDM45 = 157;
constexpr uint32_t WCT = 178;
constexpr uint32_t V306 = 185;
constexpr uint32_t UNUSED = 0xFFFFFFFF;

// Room for three regions, and blocks that are quick to fill.
inline const TestDevice SMALL = {.blocks = 1024, .pages_per_block = 4, .max_bad = 40};
TestDevice SmallWith(uint32_t main_bytes, uint32_t bus_width);

struct Part {
    uint32_t start = UNUSED;
    uint32_t size = 0;
    uint32_t flags = 0; // MFlag, MRFlag or attribute
    uint32_t max_blocks = 0;
};

// For 99 and 157. After the code comes the file system, with a logical block for each position.
struct FileTransLayout {
    std::vector<Part> code = {{0, 3}, {3, 2}, {5, 3, 1}};
    Part fs = {16, 512};
    BlockList positions = {0, 1, 243, 300};

    SchemeRow Row(uint32_t id, const TestDevice& device = SMALL) const;
};

// For 178 and 185. Image block 0 describes the image: the pattern page is its page 0, and the table
// starts on page 1. The defaults are FDM 4.x with a list page.
struct WctLayout {
    uint32_t mode = 3;
    std::vector<Part> partitions = {{1, 3}, {4, 2}, {6, 3, 1}};
    uint32_t fs_start = 12;
    uint32_t fs_physical_start = 20;
    BlockList positions = {0, 1, 243, 300};

    // With a map table it is FDM 5.0. The regions follow each other from fs_start on.
    BlockList map_table;
    std::vector<mtk_image::Region> regions;

    // Mode 1: the map table is blocks 0 to 9, then 110 to 157; two regions in partition 6.
    static WctLayout Fdm5();
    SchemeRow Row(uint32_t id, const TestDevice& device = SMALL) const;
};

// The row's scheme without the algorithm: initialised, then told of the bad blocks.
struct Bench : BareScheme {
    explicit Bench(const SchemeRow& row, const BadBlockLists& bad_blocks = {});

    // The device blocks of `count` image blocks.
    BlockList Placed(uint32_t socket, uint32_t first, uint32_t count) const;
    StoredPage Page(uint32_t socket, uint32_t block, uint32_t page) const;
    StoredPage Source(uint32_t block, uint32_t page) const;
    bool IsUntouched(uint32_t block, uint32_t page) const;
};

std::optional<ProgException> BenchError(const SchemeRow& row, const BadBlockLists& bad_blocks = {});

BlockList Words(const StoredPage& page, uint32_t column, uint32_t count, uint32_t stride = 4);

// A page as it should be, from the image's page and the format.
class Expected {
public:
    Expected(const StoredPage& source, uint32_t main_bytes = 2048)
        : m_bytes(source.Bytes()), m_main_bytes(main_bytes)
    {}

    Expected& Le16(uint32_t column, const BlockList& values);
    Expected& Le32(uint32_t column, const BlockList& values);
    Expected& Text(uint32_t column, std::string_view text);
    Expected& BootRecords(const BlockList& blocks);
    // The 14 entries and the two images' extents come as the words from byte 4 on.
    Expected& SpacePage(BlockList first_ten, BlockList images, BlockList last_four = {});

    // Version 1 codes of the first sectors, at these spare bytes.
    Expected& Codes(const BlockList& spare_columns);
    Expected& SpareSum();
    Expected& ControlSpare() { return Codes({44, 48, 52, 56}).SpareSum(); }
    Expected& Version2(uint32_t sectors, bool with_user_bytes);

    testing::AssertionResult Is(const StoredPage& page) const;

private:
    Expected& Put(uint32_t column, std::span<const uint8_t> bytes);

    PageBytes m_bytes;
    uint32_t m_main_bytes;
};

} // namespace fdm
