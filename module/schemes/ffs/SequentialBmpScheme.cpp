// Shares out the reserved area in one pass.
#include "module/schemes/ffs/SequentialBmpScheme.h"

uint32_t SequentialBmpScheme::BlockMapGenerate(uint32_t socket, BmpMap reserve)
{
    const uint32_t pair = PassUnusable(socket, reserve, 0, BMP_COPIES);
    if (pair == reserve.size()) {
        FailForLackOfEntries(socket);
        return BlockOf(0);
    }
    std::fill_n(&reserve[pair], BMP_COPIES, BMP_ENTRY_BMP);
    PlaceReplacements(socket, reserve, pair + BMP_COPIES);
    return BlockOf(pair);
}

// The first entry from `entry` on that starts `run` good blocks, or the reserve's end. Those on the
// way are entered as bad.
uint32_t SequentialBmpScheme::PassUnusable(uint32_t socket, BmpMap reserve, uint32_t entry,
                                           uint32_t run) const
{
    for (; entry + run <= reserve.size(); ++entry) {
        if (CountBadBlocks(socket, BlockOf(entry + run - 1), BlockOf(entry)) == 0)
            return entry;
        reserve[entry] = BMP_ENTRY_BAD;
    }
    return static_cast<uint32_t>(reserve.size());
}

void SequentialBmpScheme::PlaceReplacements(uint32_t socket, BmpMap reserve, uint32_t entry)
{
    for (BadBlkTable& bad : BadBlocks(socket)) {
        if (bad.bad_block < FirstManagedBlock() || bad.bad_block >= m_RBAStartBlock)
            continue;
        entry = PassUnusable(socket, reserve, entry, 1);
        if (entry == reserve.size())
            return FailForLackOfEntries(socket);
        bad.replace_block = BlockOf(entry);
        reserve[entry++] = ReplacementEntry(bad.bad_block);
    }
}
