// Where the Voicemate2 target's blocks lie in one part. D is the number of device blocks.
//
//   0                 the management page
//   1 to 64           skipping
//   65 to 192         seven good pairs and a good triple for image blocks 65 to 81, then padding
//   193 to 448        skipping
//   449 to 512        skipping
//   513 to D - 1525   skipping
//   from D - 1524     three groups of 398: two good pairs and a run, and from +68 another run
//   from D - 330      skipping
//
// A block that its region has no room for is parked on the region's last, and so is the padding.
//
// The management page tells the target all this, in big-endian byte addresses that count main
// bytes:
//
//   0     "Voicemate2"
//   10    26 addresses of the regions, the pairs and the triple
//   124   the code of bytes 0 to 127
//   128   six addresses for each group
//   252   the code of bytes 128 to 255
//   256   the bad blocks
#pragma once

#include "module/bbm/BadBlockMgr.h"

class Voicemate2Layout {
public:
    static constexpr uint32_t MANAGEMENT_START = 65;
    static constexpr uint32_t TRIPLE_START = 79;
    static constexpr uint32_t GROUPS = 3;
    static constexpr uint32_t GROUP_RUN = 68; // where a group's second run starts
    static constexpr uint32_t MIN_DEVICE_BLOCKS = 2037;

    struct Place {
        uint32_t block = NO_BLOCK;
        bool parked = false; // it has that block only in name
    };

    Voicemate2Layout() = default;
    Voicemate2Layout(const BadBlockMgr& scheme, uint32_t socket);

    static uint32_t GroupStart(uint32_t device_blocks, uint32_t group);

    // Whether the pairs and the triple were found within their regions, and the page can list the
    // bad blocks.
    bool Fits() const;

    // In the last region the block may lie past the device.
    Place PlaceOf(uint32_t block) const;

    // Only if it Fits.
    void WriteManagementPage(Bytes page) const;

private:
    static constexpr uint32_t PAIRS = 7;

    uint32_t GroupStart(uint32_t group) const;
    uint32_t Search_Valid_Block(uint32_t from) const;
    uint32_t Assign_Dynamic_Region(uint32_t from, uint32_t blocks) const;

    Place SkipWithin(uint32_t block, uint32_t start, uint32_t end) const;
    Place PlaceInManagementArea(uint32_t block) const;
    Place PlaceInGroup(uint32_t group, uint32_t offset) const;

    const BadBlockMgr* m_scheme_p = nullptr;
    uint32_t m_socket = 0;
    uint32_t m_FixedBlock[PAIRS + 1] = {}; // the pairs, then the triple
    uint32_t m_GroupPair[GROUPS][2] = {};
};
