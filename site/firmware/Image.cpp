#include "site/firmware/Image.h"

#include <algorithm>
#include <cstring>

namespace site {
namespace {

constexpr size_t CHUNK_BYTES = 16384;

// Calls step(chunk index, position in the chunk, piece) for the pieces of `bytes`, a chunk each.
template <typename Byte, typename Step>
void ForEachPiece(uint64_t offset, std::span<Byte> bytes, Step step)
{
    while (!bytes.empty()) {
        const size_t start = offset % CHUNK_BYTES;
        const size_t length = std::min(bytes.size(), CHUNK_BYTES - start);
        step(offset / CHUNK_BYTES, start, bytes.first(length));
        bytes = bytes.subspan(length);
        offset += length;
    }
}

bool AllBlank(std::span<const uint8_t> bytes)
{
    return bytes[0] == BLANK_BYTE &&
           std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0;
}

} // namespace

void SparseImage::Read(uint64_t offset, std::span<uint8_t> out) const
{
    ForEachPiece(offset, out, [&](uint64_t index, size_t start, std::span<uint8_t> piece) {
        if (const auto chunk = m_chunks.find(index); chunk != m_chunks.end())
            std::memcpy(piece.data(), chunk->second.data() + start, piece.size());
        else
            std::memset(piece.data(), BLANK_BYTE, piece.size());
    });
}

std::vector<uint8_t> SparseImage::Bytes(uint64_t offset, size_t length) const
{
    std::vector<uint8_t> bytes(length);
    Read(offset, bytes);
    return bytes;
}

void SparseImage::Write(uint64_t offset, std::span<const uint8_t> bytes)
{
    m_size = std::max<uint64_t>(m_size, offset + bytes.size());
    ForEachPiece(offset, bytes, [&](uint64_t index, size_t start, std::span<const uint8_t> piece) {
        if (!m_chunks.contains(index) && AllBlank(piece))
            return;
        auto& chunk = m_chunks.try_emplace(index, CHUNK_BYTES, BLANK_BYTE).first->second;
        std::memcpy(chunk.data() + start, piece.data(), piece.size());
    });
}

} // namespace site
