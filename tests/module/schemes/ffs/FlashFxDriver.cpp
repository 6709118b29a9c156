/*
 * Rebuilds the block map from the bytes on one part. The constructor gathers the signed pages in
 * the area and, if there are exactly two, has ReadMap() decode the first into the lists and
 * replacements that BlockOf() looks up. Otherwise it reports a failure and leaves the map empty,
 * and BlockOf() then returns each block unchanged.
 */
#include "tests/module/schemes/ffs/FlashFxDriver.h"

FlashFxDriver::FlashFxDriver(const SchemeSite& site, uint32_t socket, site::BlockRange area)
{
    for (const uint32_t block : BlocksWithData(site.Part(socket))) {
        const StoredPage stored = site.At(socket, block);
        const StoredPage page = site.device.bus_width == 16 ? stored.Swapped() : stored;
        if (block >= area.first && block <= area.last &&
            page.Hex(0, 8) == "DB C0 95 77 7A 5C F7 2C") {
            pages.push_back(page);
            copy_blocks.push_back(block - area.first);
        }
    }
    if (pages.size() != 2) {
        ADD_FAILURE() << pages.size() << " block map pages on socket index " << socket;
        return;
    }

    // The main areas differ in the copy flag alone.
    const uint32_t main_bytes = site.device.main_bytes;
    EXPECT_EQ(pages[0].Le16(14), 0x0000u);
    EXPECT_EQ(pages[1].Le16(14), 0xFFFFu);
    EXPECT_EQ(pages[0].Bytes(0, 14), pages[1].Bytes(0, 14));
    EXPECT_EQ(pages[0].Bytes(16, main_bytes - 16), pages[1].Bytes(16, main_bytes - 16));
    ReadMap(area.last - area.first + 1, main_bytes);
}

void FlashFxDriver::ReadMap(uint32_t blocks, uint32_t main_bytes)
{
    constexpr uint32_t MAP = 32;
    // Entry 0 belongs to the area's last block, so counting down gives ascending lists. On a small
    // area `block` wraps below zero for the high entries, which must therefore be FFFFFFFF.
    for (uint32_t k = (main_bytes - MAP) / 4; k-- > 0;) {
        const uint32_t entry = pages[0].Le32(MAP + 4 * k);
        const uint32_t block = blocks - 1 - k;
        if (entry == 0x7FFFFFFF)
            listed_as_bmp.push_back(block);
        else if (entry == 0x7FFFFFFE)
            listed_as_bad.push_back(block);
        else if (entry != 0xFFFFFFFF)
            replacements[entry ^ 0x80000000] = block;
    }
}

uint32_t FlashFxDriver::BlockOf(uint32_t user_block) const
{
    const auto replacement = replacements.find(user_block);
    return replacement != replacements.end() ? replacement->second : user_block;
}
