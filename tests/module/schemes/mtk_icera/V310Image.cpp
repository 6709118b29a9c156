#include "tests/module/schemes/mtk_icera/V310Image.h"

#include <algorithm>

V310Image::V310Image()
{
    std::ranges::copy(BlockRun(10, 26), std::back_inserter(control_list));
    regions[16] = mtk_image::Region::Over(60, 4, 6, 2);
    regions[22] = mtk_image::Region::Over(80, 4, 6, 2);
    for (auto& [block, region] : regions)
        region.mapping_table_size = MAP_BYTES;
}

void V310Image::Put(TestImage& image, const TestDevice& device) const
{
    // The map is one run of words through the main areas. The tables start at the end of the first
    // one, so that a descriptor lies astride a spare area.
    std::vector<uint32_t> words(device.main_bytes / 4 - 2);
    const auto offset_of = [&](size_t word) {
        const auto byte = static_cast<uint32_t>(4 * word);
        return byte / device.main_bytes * device.PageBytes() + byte % device.main_bytes;
    };
    const auto append = [&](const std::vector<Descriptor>& table) {
        const uint32_t offset = offset_of(words.size());
        for (const Descriptor& entry : table)
            words.insert(words.end(), {entry.start, entry.count, entry.attributes, entry.area});
        return offset;
    };

    words[0] = device.pages_per_block * device.main_bytes / 1024 << 16 | device.main_bytes;
    words[2] = device.bus_width;
    words[3] = 3 << 16 | 0x500;
    words[4] = 1;
    words[8] = append(boot);
    words[9] = append(images);
    words[10] = offset_of(words.size());
    words[11] = static_cast<uint32_t>(images.size() << 16 | boot.size());
    words.push_back(static_cast<uint32_t>(control_list.size()));
    words.insert(words.end(), control_list.begin(), control_list.end());
    for (const auto& [word, value] : header_changes)
        words[word] = value;

    for (size_t word = 0; word < words.size(); ++word)
        mtk_image::PutWords(image, device, offset_of(word), {words[word]});
    if (!images.empty())
        mtk_image::PutWords(image, device, image.OffsetOf(images[0].start) + 20, {cbr_blocks});
    for (const auto& [block, region] : regions)
        region.Put(image, device, block);
}

SchemeRow V310Image::Row(const TestDevice& device) const
{
    return {
        .id = 232,
        .name = "MTK WCT/SE2/CS5 Style V310",
        .device = device,
        .settings = {{"Check BB Marker In DataFile", 0}},
        .blocks = {{0, 99}},
        .filled = {{1, 27}},
        .image = [map = *this, device](TestImage& image) { map.Put(image, device); },
        .bad_blocks = {{}, {1, 12, 16, 21, 61, 62, 65, 68}, {11, device.blocks - 1}, {83}},
        .beyond_budget = {61, 65, 67, 69},
        .streams = false,
    };
}
