// Three regions, from blocks 0, 384 and 1024, that skip their own bad blocks. The target's file
// system sees them as three drives, and learns their bad blocks from a system block, which takes
// the place of pages 0 to 7 of block 0.
//
//   "Pantech_Skip: Boot and DMSS Size (in blocks)"  image blocks of each region, 0 by default;
//   "Pantech_Skip: Data 1 Size (in blocks)"         the rest of it is padding. Blocks from 2047 on
//   "Pantech_Skip: Data 2 Size (in blocks)"         continue the last region
//
// The system block, in little-endian words and otherwise erased:
//
//       0, 15872       "OKNFS_SYS_FAT_100S"
//       512            the drives' geometry, which is fixed
//       2560 + 2048d   drive d: "OKNFS1S0", a count, then 16 times each bad block that was skipped;
//                      "OKNFS1S0" again at 2040
//
// The controller stores a page as four sectors of 512 bytes, 8 free ones and a Reed-Solomon code.
#include "module/bbm/BlockMap.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/ReedSolomonCodes.h"
#include "module/schemes/skip/SkipScheme.h"
#include "platform/console.h"

#include <algorithm>

namespace {

constexpr uint32_t DRIVES = 3;
constexpr uint32_t REGION_START[DRIVES + 1] = {0, 384, 1024, 2047};

constexpr uint32_t SYSTEM_PAGES = 8;

constexpr uint32_t VERSION_AT[] = {0, 15872};

struct Parameter {
    uint32_t offset;
    uint32_t value;
};
constexpr Parameter DRIVE_GEOMETRY[] = {
    {512, 3},          {516, 13},    {520, 11},    //
    {528, 0x00010001}, {532, 16},    {536, 6128},  //
    {692, 0x00010001}, {696, 6144},  {700, 10240}, //
    {856, 0x00010001}, {860, 16384}, {864, 16384},
};

constexpr uint32_t TABLES_AT = 2560;
constexpr uint32_t TABLE_BYTES = 2048;
constexpr uint32_t TABLE_COUNT_AT = 8;
constexpr uint32_t TABLE_ENTRIES_AT = 12;
constexpr uint32_t TABLE_CLOSING_AT = 2040;
constexpr uint32_t ENTRY_BYTES = 4;
constexpr uint32_t MAX_ENTRIES = (TABLE_CLOSING_AT - TABLE_ENTRIES_AT) / ENTRY_BYTES;
constexpr uint32_t ENTRY_UNITS_PER_BLOCK = 16;

// In this sector layout, main bytes 2000 to 2003 fall on the factory's bad-block mark. On the mark
// pages they move to the free bytes of sector 0.
constexpr uint32_t MARK_PAGES = 2;
constexpr uint32_t MAIN_BYTE_ON_MARK = 2000;
constexpr uint32_t MOVED_BYTES = 4;

// The first block of a region counts to the drive before: the target expects it there.
uint32_t getLogicalPartion(uint32_t block)
{
    return block > REGION_START[2] ? 2 : block > REGION_START[1] ? 1 : 0;
}

void DumpPage(uint32_t socket, ConstBytes page)
{
    constexpr uint32_t BYTES_PER_LINE = 16;
    dbgprintf("\n\n\n SKT num = %d\n\n", socket);
    for (uint32_t line = 0; line < page.size(); line += BYTES_PER_LINE) {
        Text text("%08X :", line);
        for (const uint8_t byte : page.subspan(line, BYTES_PER_LINE))
            text.Append("%02X ", byte);
        dbgprintf("\n%s", text.c_str());
    }
    dbgprintf("\n");
}

} // namespace

class BBMgr_PantechH9_Skip final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_PantechH9_Skip() override { dbgprintf("BBMgr_PantechH9_Skip: dtor\n"); }

    void Initialize() override
    {
        ReadRegionSize(0, m_sBootDMSSSize, "Too many bytes in Boot and DMSS Code");
        ReadRegionSize(1, m_sData1Size, "Data 1 Size too large");
        ReadRegionSize(2, m_sData2Size, "Data 2 Size too large");
        Require(PageBytes() == LARGE_PAGE_BYTES && m_pages_per_blk >= SYSTEM_PAGES &&
                    m_dev_blocks >= REGION_START[DRIVES],
                GEOMETRY_NOT_SUPPORTED);

        m_dwBlockMap = BlockMap(*this);
        m_SysData_p = Allocate<uint8_t>(SYSTEM_PAGES * LARGE_MAIN_BYTES);
        m_SysImage_p = SocketPages(*this, SYSTEM_PAGES);

        for (uint32_t region = 0; region < DRIVES; ++region) {
            const uint32_t padding = REGION_START[region] + m_region_blocks[region];
            Deselect(padding, REGION_START[region + 1] - padding);
        }
        Select(0);
        CommitSelection();

        SkipScheme::Initialize();
        dbgprintf("Initialize Function Out\n");
    }

    bool BadBlocksReadNotify() override
    {
        if (SkipScheme::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS) {
            fill_h9_system_parameters();
            MapBlocks(socket);
            gen_nand_system_block_image(socket);
        }
        return NoSocketLeft();
    }

    // Read asks for the padding too, and passes over a block that has no place.
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        m_dwBlockMap.Translate(block, phys);
        Require(phys[0] != NO_BLOCK || !IsSelected(block),
                "A bad block (unused) padding sector is being translated.");
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        SkipScheme::PageDataGet(block, page, mode, data, window);
        dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", block, page);
        if (block != 0 || page >= SYSTEM_PAGES)
            return;
        m_SysImage_p.HandOut(mode, data, page);
        for (const uint32_t socket : SOCKETS)
            DumpPage(socket, m_SysImage_p.Page(socket, page));
    }

private:
    static constexpr const char* m_sBootDMSSSize = "Pantech_Skip: Boot and DMSS Size (in blocks)";
    static constexpr const char* m_sData1Size = "Pantech_Skip: Data 1 Size (in blocks)";
    static constexpr const char* m_sData2Size = "Pantech_Skip: Data 2 Size (in blocks)";
    static constexpr const char* m_nand_nfs_id = "OKNFS1S0";
    static constexpr char m_OKNFS_SYS_VER[] = "OKNFS_SYS_FAT_100S";

    void ReadRegionSize(uint32_t region, const char* setting, const char* too_large)
    {
        m_region_blocks[region] = Setting(setting);
        Require(m_region_blocks[region] <= REGION_START[region + 1] - REGION_START[region],
                too_large);
    }

    Bytes DriveTable(uint32_t drive) const
    {
        return Slice(m_SysData_p, TABLES_AT + drive * TABLE_BYTES, TABLE_BYTES);
    }

    void fill_h9_system_parameters() const
    {
        FillBytes(m_SysData_p);
        for (const uint32_t offset : VERSION_AT)
            PutText(m_SysData_p, offset, {m_OKNFS_SYS_VER, sizeof m_OKNFS_SYS_VER});
        for (const Parameter& parameter : DRIVE_GEOMETRY)
            PutLe32(m_SysData_p, parameter.offset, parameter.value);
        for (uint32_t drive = 0; drive < DRIVES; ++drive) {
            PutText(DriveTable(drive), 0, m_nand_nfs_id);
            PutLe32(DriveTable(drive), TABLE_COUNT_AT, 0);
            PutText(DriveTable(drive), TABLE_CLOSING_AT, m_nand_nfs_id);
        }
    }

    void MapBlocks(uint32_t socket)
    {
        dbgprintf("MapBlocks Function In Socket Count = %d\n", socket);
        m_dwBlockMap.Fill(socket);
        for (const uint32_t region : {0, 1}) {
            const uint32_t end = MapRegion(socket, REGION_START[region], m_region_blocks[region]);
            Require(end <= REGION_START[region + 1] || !IsActive(socket),
                    "Device Block in block map exceeds device FS start.");
        }
        const uint32_t last_start = REGION_START[DRIVES - 1];
        MapRegion(socket, last_start, std::max(NumBlocksProgGet(), last_start) - last_start);
    }

    // Answers the block after the last one taken.
    uint32_t MapRegion(uint32_t socket, uint32_t start, uint32_t blocks)
    {
        const uint32_t end = m_dwBlockMap.SetSkipping(socket, start, blocks, start);
        for (const BadBlkTable& entry : BadBlocks(socket)) {
            if (entry.bad_block >= start && entry.bad_block < end)
                add_bad_block(socket, getLogicalPartion(entry.bad_block), entry.bad_block);
        }
        return end;
    }

    void add_bad_block(uint32_t socket, uint32_t drive, uint32_t block)
    {
        dbgprintf("add_bad_block drive = %d, bad_block = %d\n", drive, block);
        const Bytes table = DriveTable(drive);
        const uint32_t count = GetLe32(table, TABLE_COUNT_AT);
        if (count < MAX_ENTRIES) {
            PutLe32(table, TABLE_ENTRIES_AT + count * ENTRY_BYTES, block * ENTRY_UNITS_PER_BLOCK);
            PutLe32(table, TABLE_COUNT_AT, count + 1);
        } else {
            FailOnce(socket, Text(RESERVE_TOO_SMALL_LINE, m_bb_listed[socket], Shown(socket)));
        }
    }

    void gen_nand_system_block_image(uint32_t socket) const
    {
        for (uint32_t page = 0; page < SYSTEM_PAGES; ++page) {
            const Bytes main = Slice(m_SysData_p, page * LARGE_MAIN_BYTES, LARGE_MAIN_BYTES);
            for (uint32_t sector = 0; sector < LARGE_PAGE_SECTORS; ++sector) {
                uint8_t tail[ecc::SHM_TAIL_BYTES];
                FillBytes(tail);
                const ConstBytes data = Sector(main, sector);
                if (page < MARK_PAGES && sector == 0) {
                    const Bytes on_mark = main.subspan(MAIN_BYTE_ON_MARK, MOVED_BYTES);
                    PutBytes(tail, 0, on_mark);
                    FillBytes(on_mark);
                }
                ecc::shm_gen_ecc520(data.data(), tail,
                                    StoredSector(m_SysImage_p.Page(socket, page), sector).data());
            }
        }
    }

    uint32_t m_region_blocks[DRIVES] = {};
    BlockMap m_dwBlockMap;
    FirmwareBuffer<uint8_t> m_SysData_p; // of the socket in hand
    SocketPages m_SysImage_p;
};

REGISTER_BB_SCHEME(118, "Pantech Bad Block Management", "BBMgr_PantechH9_Skip",
                   BBMgr_PantechH9_Skip);
