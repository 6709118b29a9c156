// The flash bad-block table that Linux MTD drivers and their boot loaders read: page 0 of a table
// block holds a bitmap and a signature, in a main copy and a mirror.
//
//   bitmap     two bits a block, block b in byte b / 4 from bit 2 * (b % 4); 11 good, 00 bad
//   signature  "Bbt0" in the main copy, "1tbB" in the mirror; then version 01, then FF
//
// The targets agree on that, and differ in the columns where the two lie and in the page's code.
#pragma once

#include "module/bbm/BadBlockMgr.h"

#include <optional>

// Where the bitmap's bytes lie. A controller that stores each sector with its own spare bytes
// breaks it into runs; the default is one piece from column 0.
struct BbtBitmap {
    static constexpr uint32_t BLOCKS_PER_BYTE = 4;
    static constexpr uint8_t ENTRY_BAD = 0b00;
    static constexpr uint8_t ENTRY_GOOD = 0b11;

    uint32_t run_bytes = UINT32_MAX;
    uint32_t gap_bytes = 0;

    static constexpr uint32_t BytesFor(uint32_t blocks)
    {
        return DivideRoundingUp(blocks, BLOCKS_PER_BYTE);
    }

    // The bytes of the gaps that lie before the block's entry.
    constexpr uint32_t GapsBefore(uint32_t block) const
    {
        return block / BLOCKS_PER_BYTE / run_bytes * gap_bytes;
    }

    constexpr uint32_t Column(uint32_t block) const
    {
        return block / BLOCKS_PER_BYTE + GapsBefore(block);
    }

    // On a page whose bitmap starts erased.
    void MarkBad(Bytes page, uint32_t block) const;
    void MarkAll(Bytes page, std::span<const BadBlockMgr::BadBlkTable> list) const;

    uint8_t Entry(ConstBytes page, uint32_t block) const;

    // 01 and 10 are never written, and count as good.
    bool IsBad(ConstBytes page, uint32_t block) const { return Entry(page, block) == ENTRY_BAD; }
};

// Numbered as the log lines show them: the distance of the logical block from the device's end.
enum BBT_COPY_E : uint32_t { BBT_MAIN = 1, BBT_MIRROR = 2 };

constexpr BBT_COPY_E BbtCopyOf(uint32_t block, uint32_t dev_blocks)
{
    return block == dev_blocks - 1 ? BBT_MAIN : BBT_MIRROR;
}

// How much of the signature a target writes and expects, in bytes.
enum BBT_SIGNATURE_E : uint32_t {
    BBT_PATTERN = 4,
    BBT_PATTERN_VERSION = 5,
    BBT_PATTERN_VERSION_FF = 6,
};

// One target's layout of the table page.
struct MtdBbtPage {
    uint32_t signature_column = 0;
    BBT_SIGNATURE_E signature = BBT_PATTERN_VERSION_FF;
    BbtBitmap bitmap = {};

    // The whole page but for its code: erased, with the signature and the socket's bad blocks.
    void GenerateBBTable(Bytes page, BBT_COPY_E copy,
                         std::span<const BadBlockMgr::BadBlkTable> list) const;

    // The same in steps. The second posts a line for each entry from debug level 2 on.
    void PutSignature(Bytes page, BBT_COPY_E copy) const;
    void MarkAllLogged(Bytes page, BBT_COPY_E copy, const BadBlockMgr& scheme,
                       uint32_t socket) const;

    // Which copy the page is, if it is a table.
    std::optional<BBT_COPY_E> CopyIn(ConstBytes page) const;
};
