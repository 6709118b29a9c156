// The layout of LgeScheme.h with one table, little-endian, signed A6 A5 92 81:
//
//     0          the table; image block 0 stands for it
//     1          unused
//     2 .. 960   image blocks 1 to 959
//   960 ..       the reserve, whose first block thus also holds data
//
// The target's controller has each sector followed by its 16 spare bytes, the last 10 of which are
// a Reed-Solomon code. On large pages that puts data where the factory mark of block 0 belongs.
#include "module/bbm/MarkTable.h"
#include "module/bbm/Registration.h"
#include "module/ecc/ReedSolomonCodes.h"
#include "module/schemes/ffs/LgeScheme.h"
#include "module/schemes/ffs/ReservedArea.h"
#include "platform/console.h"

namespace {

constexpr uint32_t SIGNATURE = 0x8192A5A6;
constexpr uint32_t TABLE_BLOCK = 0;
constexpr uint32_t UBA_START = 1;
constexpr uint32_t RBA_START = 960;
constexpr uint32_t LAST_IMAGE_BLOCK = RBA_START - UBA_START;

class BBMgrRBALGE14 final : public LgeScheme {
public:
    explicit BBMgrRBALGE14(const BB_SCHEME_PARAMS& params)
        : LgeScheme(params, {.signature = SIGNATURE, .put_field = PutLe32})
    {}

    ~BBMgrRBALGE14() override { dbgprintf("BBMgrRBALGE14: dtor\n"); }

    void Initialize() override
    {
        Require(IsKnownBus(), MarkTable::BAD_BUS_WIDTH);
        SetUp(UBA_START, RBA_START, "No enough space for malloc m_PBankpage.");

        Select(TABLE_BLOCK);
        dbgprintf("%d devices set enabled for BBT program", TABLE_BLOCK);
        CommitSelection();
        Deselect(m_usRBAStart, m_usRBABlocks);
        CommitSelection();
    }

    uint32_t NumBlocksProgGet() override { return LAST_IMAGE_BLOCK + 1; }

private:
    bool IsTableBlock(uint32_t block) const override { return block == TABLE_BLOCK; }

    // A bad block 0 gets its line when the socket is mapped.
    bool CheckBadBlocks() override { return ApplyBaseRules(Block0::MayBeBad); }

    void MapSocket(uint32_t socket) override
    {
        PlaceReplacements(socket, m_usRBAStart);
        FillMap(socket, UBA_START);
        dwBlockMap.Set(socket, TABLE_BLOCK, TABLE_BLOCK);
        if (!HasFailed(socket) && WillProgram(LAST_IMAGE_BLOCK))
            CheckLastImageBlock(socket);
    }

    // The table has no entry for a reserved block, so the last image block cannot move.
    void CheckLastImageBlock(uint32_t socket)
    {
        const bool handed_out = m_stBadBlkInfo[socket].dwReDirectBlkIdx < m_usRBAStart;
        if (handed_out || IsListedBad(socket, m_usRBAStart)) {
            FailSocket(socket, Text(NO_GOOD_BLOCK_LINE, LAST_IMAGE_BLOCK, Shown(socket)));
        }
    }

    // From the last sector down, so that none is covered before it has moved.
    void EncodePage(Bytes page) const override
    {
        for (uint32_t sector = CodedSectors(); sector-- > 0;) {
            const Bytes unit = StoredSector(page, sector);
            PutBytes(unit, 0, Sector(page, sector));
            FillBytes(unit.subspan(SECTOR_BYTES));
            PutBytes(unit, ecc::WORD_RS_COVERED_BYTES, ecc::WordRsEcc(unit.data()));
        }
    }
};

} // namespace

REGISTER_BB_SCHEME(277, "RBALGE14", "..\\BBMgr_RBA_LGE14", BBMgrRBALGE14);
