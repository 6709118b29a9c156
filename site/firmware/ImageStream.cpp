#include "site/firmware/ImageStream.h"

#include <algorithm>

namespace site {

ImageStream::ImageStream(std::shared_ptr<const Image> image, const SectorMap& sectors,
                         const Selection& selection, uint64_t start)
    : m_image(std::move(image)), m_sectors(sectors), m_selection(selection),
      m_next_sector(sectors.SectorAt(start)), m_loaded_position(sectors.Offset(m_next_sector))
{}

void ImageStream::operator()(uint64_t position, std::span<uint8_t> out)
{
    while (!out.empty()) {
        const uint64_t start = position - m_loaded_position;
        if (start < m_loaded.size()) {
            const size_t length = std::min<size_t>(out.size(), m_loaded.size() - start);
            std::copy_n(&m_loaded[start], length, out.begin());
            out = out.subspan(length);
            position += length;
        } else if (m_next_sector < m_sectors.Count()) {
            LoadSelectedSector();
        } else {
            return m_image->Read(m_sectors.TotalBytes() + start - m_loaded.size(), out);
        }
    }
}

// A whole sector at a time: the engine asks for a few hundred bytes, and the image may be a file.
void ImageStream::LoadSelectedSector()
{
    while (m_next_sector < m_sectors.Count() && !m_selection.Has(m_next_sector))
        ++m_next_sector;
    if (m_next_sector == m_sectors.Count())
        return;

    const uint64_t offset = m_sectors.Offset(m_next_sector++);
    m_loaded_position += m_loaded.size();
    m_loaded.resize(m_sectors.Offset(m_next_sector) - offset);
    m_image->Read(offset, m_loaded);
}

} // namespace site
