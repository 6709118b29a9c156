// Writes the structures that the MediaTek schemes read out of an image.
#pragma once

#include "tests/support/TestImage.h"

namespace mtk_image {

// Little-endian words from an image offset on, through the spare areas too. A 16-bit device's image
// has the bytes of each bus word exchanged.
void PutWords(TestImage& image, const TestDevice& device, uint64_t offset,
              const std::vector<uint32_t>& words);

// An FDM 5.0 region's header and table.
struct Region {
    uint32_t head_blocks = 1;
    uint32_t groups = 1;
    uint32_t data_blocks = 0;
    uint32_t reserve_start = 0;
    uint32_t mapping_table_size = 64;
    std::vector<uint32_t> table; // block << 8 | group

    // On consecutive device blocks, which take the groups in turn: the data, then the reserve.
    static Region Over(uint32_t first_device_block, uint32_t data_blocks, uint32_t reserve_blocks,
                       uint32_t groups = 1);

    std::vector<uint32_t> Words() const;
    void Put(TestImage& image, const TestDevice& device, uint32_t image_block) const;
};

} // namespace mtk_image
