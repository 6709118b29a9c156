#include "tests/module/schemes/mtk_icera/MtkImage.h"

namespace mtk_image {

void PutWords(TestImage& image, const TestDevice& device, uint64_t offset,
              const std::vector<uint32_t>& words)
{
    const size_t exchange = device.bus_width == 16 ? 1 : 0;
    std::vector<uint8_t> bytes(4 * words.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i ^ exchange] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    image.Put(0, 0, static_cast<uint32_t>(offset), bytes);
}

Region Region::Over(uint32_t first_device_block, uint32_t data_blocks, uint32_t reserve_blocks,
                    uint32_t groups)
{
    Region region;
    region.groups = groups;
    region.data_blocks = region.reserve_start = data_blocks;
    for (uint32_t i = 0; i < data_blocks + reserve_blocks; ++i)
        region.table.push_back((first_device_block + i) << 8 | i % groups);
    return region;
}

std::vector<uint32_t> Region::Words() const
{
    const auto entries = static_cast<uint32_t>(table.size());
    std::vector<uint32_t> words = {head_blocks, groups,        entries, data_blocks,
                                   0,           reserve_start, 0,       mapping_table_size};
    words.resize(12);
    words.insert(words.end(), table.begin(), table.end());
    return words;
}

void Region::Put(TestImage& image, const TestDevice& device, uint32_t image_block) const
{
    PutWords(image, device, image.OffsetOf(image_block), Words());
}

} // namespace mtk_image
