// The design of RbaScheme.h for a Hyundai target with 1024, 2048 or 4096 blocks. Image blocks stay
// where they are. The last two blocks, which must be good, have the table in page 0 and the image
// in their other pages; the reserve, 20 blocks in 1024, lies just below them.
//
//    0  81 7E
//    2  dwBadBlkCnt
//    4  for each bad block, in ascending order: its number, then its replacement's, which is 0 for
//       a reserved block; erased from there on
//
// Numbers are little-endian 16-bit values. Spare bytes 6 to 8 are the first sector's Hamming code.
#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/ffs/RbaScheme.h"
#include "module/schemes/ffs/ReservedArea.h"
#include "platform/console.h"

namespace {

constexpr uint32_t KNOWN_DEVICE_BLOCKS[] = {1024, 2048, 4096};
constexpr uint32_t RESERVED_PER_1024_BLOCKS = 20;
constexpr uint32_t TABLE_BLOCKS = 2;
constexpr uint32_t NO_REPLACEMENT = 0;

constexpr uint16_t SIGNATURE = 0x817E;
constexpr size_t COUNT_AT = 2;
constexpr size_t ENTRIES_AT = 4;
constexpr size_t ENTRY_BYTES = 4;
constexpr size_t REPLACEMENT_AT = 2;
constexpr size_t CODE_AT = 6;

constexpr uint32_t DUMP_LINE_BYTES = 16;
constexpr uint32_t DUMPED_MAIN_BYTES = 10 * DUMP_LINE_BYTES;

void DumpTablePage(ConstBytes main, ConstBytes spare)
{
    dbgprintf("=========== Bad Block Information Page View ===================\n");
    for (uint32_t at = 0; at < DUMPED_MAIN_BYTES; at += DUMP_LINE_BYTES) {
        Text line("0x%8Xh : ", at);
        for (const uint8_t byte : ConstSlice(main, at, DUMP_LINE_BYTES))
            line.Append("%3X ", byte);
        dbgprintf("%s\n", line.c_str());
    }
    dbgprintf("=========== Bad Block Information Spare View ===================\n");
    for (size_t at = 0; at < spare.size(); at += DUMP_LINE_BYTES) {
        Text line;
        for (size_t i = at; i < at + DUMP_LINE_BYTES && i < spare.size(); ++i)
            line.Append("%3X", spare[i]);
        dbgprintf("%s\n", line.c_str());
    }
    dbgprintf("================================================================\n");
}

class BBMgrHYUNDAI final : public RbaScheme {
public:
    using RbaScheme::RbaScheme;

    ~BBMgrHYUNDAI() override { dbgprintf("BBMgrHYUNDAI: dtor\n"); }

    void Initialize() override
    {
        Require(std::ranges::count(KNOWN_DEVICE_BLOCKS, m_dev_blocks) != 0,
                "The table has no place on a device of this size.", ALG_ERROR_INCOMPATIBLE);
        m_dwBBTBlock = m_dev_blocks - TABLE_BLOCKS;
        dbgprintf("%d , %d \n", m_dwBBTBlock, m_dwBBTBlock + 1);
        const uint32_t reserved = m_dev_blocks / 1024 * RESERVED_PER_1024_BLOCKS;
        SetUpAreas(0, m_dwBBTBlock - reserved, reserved);

        for (uint32_t block = m_dwBBTBlock; block < m_dev_blocks; ++block) {
            Select(block);
            dbgprintf("%d devices set enabled for BBT program\n", block);
        }
        Deselect(m_usRBAStart, m_usRBABlocks);
        CommitSelection();
    }

    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

private:
    bool IsTableBlock(uint32_t block) const override { return block >= m_dwBBTBlock; }

    void MapBlocks() override
    {
        RbaScheme::MapBlocks();
        constexpr const char* RULE = "============Bad Block ReAlocate Debug Log============\n";
        dbgprintf("%s", RULE);
        for (const uint32_t socket : SOCKETS) {
            dbgprintf("SOCKET = %d\n", Shown(socket));
            for (uint32_t block = 0; block < m_dev_blocks; ++block) {
                if (const uint32_t phys = dwBlockMap.Get(socket, block); phys != block)
                    dbgprintf("Log Block#%d\t Phy Block#%d\n", block, phys);
            }
            dbgprintf("-------------------------\n");
        }
        dbgprintf("%s", RULE);
    }

    void MapSocket(uint32_t socket) override
    {
        PlaceReplacements(socket);
        CheckReplacements(socket);

        dwBlockMap.SetIdentity(socket);
        for (const BadBlkTable& bad : BadBlocks(socket)) {
            dwBlockMap.Set(socket, bad.bad_block, bad.replace_block);
            dbgprintf("Skt#%d: Rererved alloc Blk#%d to Blk#%d\n", socket, bad.bad_block,
                      bad.replace_block);
        }
        dbgprintf("fill a dwBlockMap End\n");
        PlaceTableBlocks(socket);
    }

    // The lowest reserved block is replaced like a data block, and is handed out only in place of a
    // bad one above it.
    void PlaceReplacements(uint32_t socket)
    {
        BadBlkInfo& info = m_stBadBlkInfo[socket];
        for (BadBlkTable& bad : BadBlocks(socket)) {
            bad.replace_block = NO_REPLACEMENT;
            if (bad.bad_block <= m_usRBAStart && info.dwReDirectBlkIdx > m_usRBAStart) {
                Replace(socket, bad);
                ++info.dwBadBlkCnt;
            }
        }
        dbgprintf("dwBadBlkCnt : %4X \n", info.dwBadBlkCnt);
        dbgprintf("m_stBadBlkInfo[skt].dwBadBlkCnt : %4X (%4X)\n", info.dwBadBlkCnt,
                  info.dwBadBlkCnt);
    }

    void CheckReplacements(uint32_t socket)
    {
        const auto lands_on_data = [&](const BadBlkTable& bad) {
            return bad.replace_block < m_usRBAStart &&
                   (bad.bad_block < m_usRBAStart || bad.replace_block != NO_REPLACEMENT);
        };
        if (std::ranges::any_of(BadBlocks(socket), lands_on_data))
            FailOnce(socket, ReserveTooSmallLine(m_bb_listed[socket], socket));
    }

    void PlaceTableBlocks(uint32_t socket)
    {
        dbgprintf("dwDeviceBlk : %d\n", m_dwBBTBlock);
        for (uint32_t block = m_dwBBTBlock; block < m_dev_blocks; ++block) {
            if (IsListedBad(socket, block))
                FailTableBlock(socket, block);
            dwBlockMap.Set(socket, block, block);
        }
    }

    // The 80 entries of the largest device fit the first sector.
    void BuildTablePage(uint32_t socket) override
    {
        const Bytes page = m_BBTPage.Fresh(socket);
        const Bytes sector = Sector(page, 0);
        PutBe16(sector, 0, SIGNATURE);
        PutLe16(sector, COUNT_AT, m_stBadBlkInfo[socket].dwBadBlkCnt);
        for (size_t at = ENTRIES_AT; const BadBlkTable& bad : BadBlocks(socket)) {
            if (IsTableBlock(bad.bad_block))
                break;
            PutLe16(sector, at, bad.bad_block);
            PutLe16(sector, at + REPLACEMENT_AT, bad.replace_block);
            at += ENTRY_BYTES;
        }
        PutBytes(page, MainBytes() + CODE_AT, ecc::EccGen3(sector.data(), /*complement*/ true));
        DumpTablePage(page.first(MainBytes()), page.subspan(MainBytes()));
    }

    uint32_t m_dwBBTBlock = 0; // the second copy is in the next block
};

} // namespace

REGISTER_BB_SCHEME(218, "HYUNDAI", "..\\BBMgr_HyundaiTelecom", BBMgrHYUNDAI);
