// The context in which PocketMory's virtual flash layer finds a bank's bad blocks, and the pages
// that carry it. All fields are little-endian.
//
//   0     4        bank
//   4     65 x 2   context blocks: ten from the last partition's start, per plane; then 0xFFFF
//   134   2        0
//   136   4        0xFFFFFFFF
//   140   4        context slot: the one before the first good one, of four
//   144   2        bad blocks
//   146   4        0
//   150   2        bad blocks per plane, rounded up
//   152   800 x 2  for each reserved block, the bad block that it replaces; else 0, or 0xFFFF if
//                  it is bad itself
//   1752  256      a bit for every 8 blocks, from the top bit: 0 if one of them is replaced
//   2008  4        for each slot: 0 good, 1 bad, 0xFF absent
#pragma once

#include "module/bbm/Fields.h"

#include <optional>

// A view of the context's bytes.
class VFLCxt {
public:
    static constexpr uint32_t BYTES = 2012;
    static constexpr uint32_t LIST_ENTRIES = 800;
    static constexpr uint32_t MAX_BLOCKS = 16384; // that the bitmap covers
    static constexpr uint32_t SLOTS = 4;

    explicit VFLCxt(Bytes bytes) : m_bytes(bytes) {}

    // The context of a flawless bank without slots.
    void Reset(uint32_t bank, uint32_t first_context_block) const;

    void MarkReservedBad(uint32_t index) const;
    void ListReplaced(uint32_t index, uint32_t block) const;
    void SetSlotFlag(uint32_t slot, bool bad) const;
    void SetCount(uint32_t bad_blocks, uint32_t planes) const;

    // The index of the reserved block that replaces this one.
    std::optional<uint32_t> FindReplaced(uint32_t block) const;
    // Notes the first good slot in the context, and answers it.
    std::optional<uint32_t> ChooseSlot() const;

    // Each into an erased page. The list page holds the slot flags alone.
    void MakeContextPage(Bytes page, uint32_t main_bytes) const;
    void MakeListPage(Bytes page, uint32_t main_bytes) const;

private:
    Bytes m_bytes;
};
