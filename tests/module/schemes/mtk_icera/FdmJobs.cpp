#include "tests/module/schemes/mtk_icera/FdmJobs.h"

#include "tests/support/ReferenceCodes.h"

#include <numeric>

namespace fdm {
namespace {

using mtk_image::PutWords;
using mtk_image::Region;

uint32_t Count(const auto& list)
{
    return static_cast<uint32_t>(list.size());
}

void SetPart(Settings& settings, uint32_t number, const Settings& values)
{
    for (const auto& [key, value] : values)
        settings["MTK Partition " + std::to_string(number) + " " + key] = value;
}

void FillParts(SchemeRow& row, const std::vector<Part>& parts)
{
    for (const Part& part : parts) {
        if (part.start != UNUSED && part.size != 0)
            row.filled.push_back({part.start, part.start + part.size - 1});
    }
}

uint32_t Span(const Region& region)
{
    return region.head_blocks + 1 + region.data_blocks;
}

} // namespace

TestDevice SmallWith(uint32_t main_bytes, uint32_t bus_width)
{
    TestDevice device = SMALL;
    device.main_bytes = main_bytes;
    device.spare_bytes = main_bytes / 32;
    device.bus_width = bus_width;
    return device;
}

SchemeRow FileTransLayout::Row(uint32_t id, const TestDevice& device) const
{
    SchemeRow row = {.id = id,
                     .name = id == MTK ? "MTK File Trans format" : "MTK NAND FDM 4.5",
                     .device = device,
                     .settings = {{"Version", 1}, {"Feature set", 1}},
                     .streams = false};
    for (uint32_t i = 0; i < 16; ++i) {
        const bool is_code = i < code.size();
        Part part = is_code ? code[i] : Part{};
        if (i == code.size())
            part = {fs.start, fs.size, 0, Count(positions)};
        SetPart(row.settings, i + 1,
                {{"Start", part.start},
                 {"Size", part.size},
                 {"CodeFlag", is_code ? 1 : 0},
                 {"MFlag", is_code ? part.flags : part.max_blocks},
                 {"MRFlag", part.flags},
                 {"Max blocks", part.max_blocks}});
    }

    FillParts(row, code);
    row.blocks = row.filled;
    if (fs.start != UNUSED) {
        const uint32_t table = fs.start + Count(positions) + fs.size / 256;
        row.filled.push_back({fs.start, table - 1});
        row.blocks = {{0, table}};
        row.image = [table, words = positions](TestImage& image) {
            PutWords(image, {}, image.OffsetOf(table), words);
        };
    }
    return row;
}

WctLayout WctLayout::Fdm5()
{
    WctLayout layout;
    layout.mode = 1;
    layout.partitions = {{1, 2},          {3, 2},  {5, 1},        {6, 2, 0x08},
                         {8, 3, 0x21, 6}, {11, 2}, {14, 10, 0x04}};
    layout.fs_start = 14;
    layout.map_table = BlockRun(0, 10);
    for (const uint32_t block : BlockRun(110, 48))
        layout.map_table.push_back(block);
    layout.regions = {Region::Over(200, 4, 8, 2), Region::Over(300, 2, 4)};
    return layout;
}

SchemeRow WctLayout::Row(uint32_t id, const TestDevice& device) const
{
    const bool fdm5 = !map_table.empty();
    SchemeRow row = {.id = id,
                     .name = id == WCT ? "MTK WCT/SE2/CS5 Style" : "MTK WCT/SE2/CS5 Style V306",
                     .device = device,
                     .streams = false};
    row.settings = {{"FMD Version", fdm5 ? 0x500 : 0x450},
                    {"Feature set", mode},
                    {"Map Table Offset", fdm5 ? device.main_bytes : device.PageBytes()},
                    {"Ex-Header Block", 2 << 16 | 1},
                    {"Ex-Header Addr", device.main_bytes + 64},
                    {"FielSystem Start Block", fs_start},
                    {"FielSystem Start Physical Block", fs_physical_start},
                    {"FileSystem Physical number of Blocks", 512},
                    {"Max Partitions", Count(partitions)}};
    for (uint32_t i = 0; const Part& part : partitions) {
        SetPart(row.settings, i++,
                {{"Start", part.start},
                 {"Size", part.size},
                 {"Attribute", part.flags},
                 {"Max Blks", part.max_blocks}});
    }

    uint32_t fs_blocks = fdm5 ? 0 : Count(positions);
    for (const Region& region : regions)
        fs_blocks += Span(region);
    FillParts(row, partitions);
    if (fs_start != UNUSED && fs_blocks != 0)
        FillParts(row, {{fs_start, fs_blocks}});
    row.blocks = {{0, row.filled.back().last}};
    row.filled.push_back({0, 0});

    BlockList table = fdm5 ? map_table : positions;
    table.insert(table.begin(), fs_blocks);
    row.image = [*this, table, device](TestImage& image) {
        // Only the position table runs on through the spare areas.
        const uint32_t per_page = (map_table.empty() ? device.PageBytes() : device.main_bytes) / 4;
        for (uint32_t i = 0; i < table.size(); ++i)
            PutWords(image, device, image.OffsetOf(0, 1 + i / per_page) + i % per_page * 4,
                     {table[i]});
        // The count is read at an offset that includes them, whatever the format.
        if (!map_table.empty())
            PutWords(image, device, device.main_bytes, {table[0]});
        for (uint32_t block = fs_start; const Region& region : regions) {
            region.Put(image, device, block);
            block += Span(region);
        }
    };
    return row;
}

Bench::Bench(const SchemeRow& row, const BadBlockLists& bad_blocks) : BareScheme(row.device)
{
    firmware.settings = row.settings;
    for (const site::BlockRange& range : row.filled)
        image->Fill(range);
    if (row.image)
        row.image(*image);
    for (uint32_t block = row.blocks.back().last + 1; block < row.device.blocks; ++block)
        firmware.SectorEnableSet(SECTOR_PROGRAM, block, 0);
    firmware.SectorEnableCommit();
    Build(row.id);
    Scan(bad_blocks);
}

BlockList Bench::Placed(uint32_t socket, uint32_t first, uint32_t count) const
{
    BlockList blocks = BlockRun(first, count);
    for (uint32_t& block : blocks)
        block = Translate(block)[socket];
    return blocks;
}

StoredPage Bench::Page(uint32_t socket, uint32_t block, uint32_t page) const
{
    return StoredPage(PagesFor(block, page)[socket]);
}

StoredPage Bench::Source(uint32_t block, uint32_t page) const
{
    return StoredPage(image->Page(block, page));
}

bool Bench::IsUntouched(uint32_t block, uint32_t page) const
{
    return std::ranges::count(PagesFor(block, page), image->Page(block, page)) == MAX_SOCKET_NUM;
}

std::optional<ProgException> BenchError(const SchemeRow& row, const BadBlockLists& bad_blocks)
{
    return ErrorOf([&] { Bench bench(row, bad_blocks); });
}

BlockList Words(const StoredPage& page, uint32_t column, uint32_t count, uint32_t stride)
{
    BlockList words;
    for (uint32_t i = 0; i < count; ++i)
        words.push_back(page.Le32(column + i * stride));
    return words;
}

Expected& Expected::Put(uint32_t column, std::span<const uint8_t> bytes)
{
    for (const uint8_t byte : bytes)
        m_bytes.at(column++) = byte;
    return *this;
}

Expected& Expected::Le16(uint32_t column, const BlockList& values)
{
    for (const uint32_t value : values) {
        m_bytes.at(column++) = static_cast<uint8_t>(value);
        m_bytes.at(column++) = static_cast<uint8_t>(value >> 8);
    }
    return *this;
}

Expected& Expected::Le32(uint32_t column, const BlockList& values)
{
    for (uint32_t i = 0; i < values.size(); ++i)
        Le16(column + 4 * i, {values[i], values[i] >> 16});
    return *this;
}

Expected& Expected::Text(uint32_t column, std::string_view text)
{
    return Put(column, PageBytes(text.begin(), text.end()));
}

Expected& Expected::BootRecords(const BlockList& blocks)
{
    for (uint32_t record = 0; record < 512; record += 64)
        Le16(record + 50, blocks);
    return *this;
}

Expected& Expected::SpacePage(BlockList first_ten, BlockList images, BlockList last_four)
{
    first_ten.resize(1 + 30);
    images.resize(4, 0xFFFFFFFF);
    last_four.resize(12 + 19);
    Le32(4, first_ten).Le32(128, images).Le32(144, last_four);
    const BlockList words = Words(StoredPage(m_bytes), 0, 67);
    return Le32(268, {std::accumulate(words.begin(), words.end(), 0u)});
}

Expected& Expected::Codes(const BlockList& spare_columns)
{
    for (uint32_t sector = 0; const uint32_t column : spare_columns) {
        Put(m_main_bytes + column,
            reference::Hamming(std::span(m_bytes).subspan(512 * sector++, 512),
                               "LP8,6..0 CP4,2..0 0 0 0 0 LP16,14..10 "
                               "LP9,7..1 CP5,3..1 0 0 0 0 LP17,15..11"));
    }
    return *this;
}

Expected& Expected::SpareSum()
{
    const StoredPage page(m_bytes);
    const uint32_t last = Count(m_bytes) - 2;
    uint32_t sum = 0;
    for (uint32_t column = m_main_bytes; column < last; column += 2)
        sum += page.Le16(column);
    return Le16(last, {sum});
}

Expected& Expected::Version2(uint32_t sectors, bool with_user_bytes)
{
    const std::span bytes(m_bytes);
    for (uint32_t sector = 0; sector < sectors; ++sector) {
        const uint32_t spare = m_main_bytes + 16 * sector;
        for (const uint32_t half : {0, 1}) {
            Put(spare + 8 + 3 * half,
                reference::Hamming(bytes.subspan(512 * sector + 256 * half, 256),
                                   "0 ~LP14,12..0 ~CP4,2..0 0 ~LP15,13..1 ~CP5,3..1"));
        }
        if (with_user_bytes) {
            PageBytes padded = StoredPage(m_bytes).Bytes(spare, 8);
            padded.resize(16);
            Put(spare + 14,
                reference::Hamming(padded, "0 ~LP6,4..0 ~CP4,2..0 0 ~LP7,5..1 ~CP5,3..1"));
        }
    }
    return *this;
}

testing::AssertionResult Expected::Is(const StoredPage& page) const
{
    for (uint32_t column = 0; column < m_bytes.size(); ++column) {
        if (page.Byte(column) != m_bytes[column]) {
            return testing::AssertionFailure() << "byte " << column << " is " << page.Hex(column, 1)
                                               << ", not " << StoredPage(m_bytes).Hex(column, 1);
        }
    }
    return testing::AssertionSuccess();
}

} // namespace fdm
