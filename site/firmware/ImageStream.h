// The image as the stream engine gets it. A position to seek to is an image offset; from there on
// the stream holds only the sectors that are selected for programming.
#pragma once

#include "site/firmware/Image.h"
#include "site/firmware/Sectors.h"

#include <memory>

namespace site {

class ImageStream {
public:
    ImageStream(std::shared_ptr<const Image> image, const SectorMap& sectors,
                const Selection& selection, uint64_t start);

    // Positions must ascend. Behind the last sector the stream goes on with the image's padding.
    void operator()(uint64_t position, std::span<uint8_t> out);

private:
    void LoadSelectedSector();

    std::shared_ptr<const Image> m_image;
    const SectorMap& m_sectors;
    const Selection& m_selection;

    uint32_t m_next_sector;
    uint64_t m_loaded_position; // in the stream
    std::vector<uint8_t> m_loaded;
};

} // namespace site
