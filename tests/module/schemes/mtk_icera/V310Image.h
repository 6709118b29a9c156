// Writes the image map of a MediaTek V310 image.
#pragma once

#include "tests/module/schemes/SchemeRow.h"
#include "tests/module/schemes/mtk_icera/MtkImage.h"

#include <map>

struct V310Image {
    struct Descriptor {
        uint32_t start = 0;
        uint32_t count = 0;
        uint32_t attributes = 0;
        uint32_t area = 0;
    };

    static constexpr uint32_t MAP_BYTES = 2048 + 64;

    // One of everything. Positions 0 to 3 are blocks 0 to 3, positions 4 to 29 blocks 10 to 35.
    V310Image();

    std::vector<Descriptor> boot = {{1, 2}, {3, 1, 0, 3}};
    std::vector<Descriptor> images = {{4, 4},           {8, 3, 0x40, 5}, {11, 2, 0x21},
                                      {13, 1, 0x10, 2}, {14, 1, 0x80},   {16, 12, 0x04}};
    uint32_t cbr_blocks = 1;
    std::vector<uint32_t> control_list = {0, 1, 2, 3};
    std::map<uint32_t, mtk_image::Region> regions; // by image block
    std::map<uint32_t, uint32_t> header_changes;   // by word

    void Put(TestImage& image, const TestDevice& device) const;

    // A job with this image, in which image blocks 1 to 27 have data.
    SchemeRow Row(const TestDevice& device) const;
};
