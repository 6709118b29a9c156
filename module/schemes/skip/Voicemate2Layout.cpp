#include "module/schemes/skip/Voicemate2Layout.h"

#include "module/ecc/HammingCodes.h"

namespace {

constexpr uint32_t PAIR = 2;
constexpr uint32_t TRIPLE = 3;

constexpr uint32_t BOOT_START = 1;
constexpr uint32_t REGION_START[] = {193, 449, 513};
constexpr uint32_t MANAGEMENT_LAST = REGION_START[0] - 1;
constexpr uint32_t GROUP_BLOCKS = 398;
constexpr uint32_t TAIL_BLOCKS = 330;

constexpr uint32_t ADDRESS_BYTES = 4;
constexpr uint32_t HALF_BYTES = 128;
constexpr uint32_t HALF_CODE_AT = 124;
constexpr uint32_t REGION_ADDRESSES_AT = 10;
constexpr uint32_t GROUP_ADDRESSES_AT = HALF_BYTES;
constexpr uint32_t BAD_ADDRESSES_AT = 2 * HALF_BYTES;

} // namespace

Voicemate2Layout::Voicemate2Layout(const BadBlockMgr& scheme, uint32_t socket)
    : m_scheme_p(&scheme), m_socket(socket)
{
    uint32_t next = MANAGEMENT_START;
    for (uint32_t pair = 0; pair < PAIRS; ++pair) {
        m_FixedBlock[pair] = Assign_Dynamic_Region(next, PAIR);
        next = m_FixedBlock[pair] + PAIR;
    }
    m_FixedBlock[PAIRS] = Assign_Dynamic_Region(next, TRIPLE);

    for (uint32_t group = 0; group < GROUPS; ++group) {
        m_GroupPair[group][0] = Assign_Dynamic_Region(GroupStart(group), PAIR);
        m_GroupPair[group][1] = Assign_Dynamic_Region(m_GroupPair[group][0] + PAIR, PAIR);
    }
}

// Of group GROUPS: where the tail starts.
uint32_t Voicemate2Layout::GroupStart(uint32_t device_blocks, uint32_t group)
{
    return device_blocks - TAIL_BLOCKS - (GROUPS - group) * GROUP_BLOCKS;
}

uint32_t Voicemate2Layout::GroupStart(uint32_t group) const
{
    return GroupStart(m_scheme_p->DeviceBlocks(), group);
}

uint32_t Voicemate2Layout::Search_Valid_Block(uint32_t from) const
{
    return Assign_Dynamic_Region(from, 1);
}

// The first of so many good blocks in a row.
uint32_t Voicemate2Layout::Assign_Dynamic_Region(uint32_t from, uint32_t blocks) const
{
    while (m_scheme_p->CountBadBlocks(m_socket, from, from + blocks - 1) != 0)
        ++from;
    return from;
}

bool Voicemate2Layout::Fits() const
{
    for (uint32_t group = 0; group < GROUPS; ++group) {
        if (m_GroupPair[group][1] + PAIR > GroupStart(group) + GROUP_RUN)
            return false;
    }
    const size_t list_bytes = m_scheme_p->BadBlocks(m_socket).size() * ADDRESS_BYTES;
    return m_FixedBlock[PAIRS] + TRIPLE <= REGION_START[0] &&
           BAD_ADDRESSES_AT + list_bytes <= m_scheme_p->MainBytes();
}

Voicemate2Layout::Place Voicemate2Layout::PlaceOf(uint32_t block) const
{
    if (block < BOOT_START)
        return {Search_Valid_Block(0)};
    if (block < MANAGEMENT_START)
        return SkipWithin(block, BOOT_START, MANAGEMENT_START);
    if (block < REGION_START[0])
        return PlaceInManagementArea(block);
    if (block < REGION_START[1])
        return SkipWithin(block, REGION_START[0], REGION_START[1]);
    if (block < REGION_START[2])
        return SkipWithin(block, REGION_START[1], REGION_START[2]);
    if (block < GroupStart(0))
        return SkipWithin(block, REGION_START[2], GroupStart(0));
    if (block >= GroupStart(GROUPS))
        return SkipWithin(block, GroupStart(GROUPS), NO_BLOCK);

    const uint32_t in_groups = block - GroupStart(0);
    return PlaceInGroup(in_groups / GROUP_BLOCKS, in_groups % GROUP_BLOCKS);
}

Voicemate2Layout::Place Voicemate2Layout::SkipWithin(uint32_t block, uint32_t start,
                                                     uint32_t end) const
{
    const uint32_t phys = m_scheme_p->SkipBadBlocks(m_socket, block, start);
    return phys < end ? Place{phys} : Place{end - 1, true};
}

Voicemate2Layout::Place Voicemate2Layout::PlaceInManagementArea(uint32_t block) const
{
    const uint32_t offset = block - MANAGEMENT_START;
    if (block < TRIPLE_START)
        return {m_FixedBlock[offset / PAIR] + offset % PAIR};
    if (block < TRIPLE_START + TRIPLE)
        return {m_FixedBlock[PAIRS] + block - TRIPLE_START};

    const bool at_home = block == MANAGEMENT_LAST && m_FixedBlock[PAIRS] + TRIPLE <= block &&
                         !m_scheme_p->IsListedBad(m_socket, block);
    return {MANAGEMENT_LAST, !at_home};
}

Voicemate2Layout::Place Voicemate2Layout::PlaceInGroup(uint32_t group, uint32_t offset) const
{
    const uint32_t start = GroupStart(group);
    if (offset < 2 * PAIR)
        return {m_GroupPair[group][offset / PAIR] + offset % PAIR};
    if (offset >= GROUP_RUN)
        return SkipWithin(start + offset, start + GROUP_RUN, start + GROUP_BLOCKS);

    const uint32_t after_pairs = m_GroupPair[group][1] + PAIR;
    return SkipWithin(after_pairs + offset - 2 * PAIR, after_pairs, start + GROUP_RUN);
}

void Voicemate2Layout::WriteManagementPage(Bytes page) const
{
    const uint32_t block_bytes = m_scheme_p->BlockMainBytes();
    uint32_t at = REGION_ADDRESSES_AT;
    const auto store_addresses = [&](std::initializer_list<uint32_t> blocks) {
        for (const uint32_t block : blocks)
            PutBe32(page, std::exchange(at, at + ADDRESS_BYTES), block * block_bytes);
    };

    FillBytes(page);
    PutText(page, 0, "Voicemate2");
    store_addresses({Search_Valid_Block(BOOT_START), MANAGEMENT_START});
    for (uint32_t pair = 0; pair < PAIRS; ++pair)
        store_addresses({m_FixedBlock[pair], m_FixedBlock[pair] + PAIR});
    const uint32_t triple = m_FixedBlock[PAIRS];
    store_addresses({triple, triple + TRIPLE, triple + TRIPLE});
    for (const uint32_t start : {REGION_START[0], REGION_START[1]})
        store_addresses({start, Search_Valid_Block(start)});
    store_addresses({REGION_START[2], GroupStart(GROUPS), m_scheme_p->DeviceBlocks()});

    at = GROUP_ADDRESSES_AT;
    for (uint32_t group = 0; group < GROUPS; ++group) {
        const uint32_t run = GroupStart(group) + GROUP_RUN;
        const uint32_t first_of_run = Search_Valid_Block(run);
        store_addresses({m_GroupPair[group][0], m_GroupPair[group][1], run, first_of_run,
                         Search_Valid_Block(first_of_run + 1), GroupStart(group + 1)});
    }

    at = BAD_ADDRESSES_AT;
    for (const BadBlockMgr::BadBlkTable& entry : m_scheme_p->BadBlocks(m_socket))
        store_addresses({entry.bad_block});

    // Each code covers its own field, as erased.
    for (const uint32_t half : {0u, HALF_BYTES})
        PutBe32(page, half + HALF_CODE_AT, ecc::tools_calculate_ecc(&page[half], HALF_BYTES));
}
