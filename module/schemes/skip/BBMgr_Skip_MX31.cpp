// For i.MX31 targets, which read a boot bad-block table from the top four good blocks. With D
// device blocks, of which M may be bad:
//
//   image blocks            go to
//   0 to D - M - 5          the good blocks from 0
//   D - M - 4 to D - 5      nowhere: they are not programmed
//   D - 4 to D - 1          the top four good blocks
//
// The first eight pages of each top block are the table: those of image block D - 4, patched for
// the part. A page is four sectors of 512 + 16 bytes, and fields are 32 bits, little-endian:
//
//   0x00          the signature
//   0x34          the device block at which the data ends
//   0x44          the number of bad blocks
//   96 + 48k      16 records, not counting spare bytes: at 4 a flag, at 8 an image block, which
//                 becomes its device block unless the flag is 0x000000FF
//   sector spare  at 6 the code of the sector, at 9 that of spare bytes 0 to 2; three pages only
//
// Setting: "Bad Block Marker Offset" = 1 reads the factory mark at spare word 48.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/BlockMap.h"
#include "module/bbm/ControllerCodes.h"
#include "module/bbm/Registration.h"
#include "platform/console.h"

namespace {

constexpr uint32_t TABLE_BLOCKS = 4;
constexpr uint32_t TABLE_PAGES = 8;
constexpr uint32_t TABLE_BYTES = TABLE_PAGES * LARGE_PAGE_BYTES;

constexpr uint32_t SIGNATURE = 0x400DB1B1;
constexpr uint32_t DATA_END_OFFSET = 0x34;
constexpr uint32_t BAD_COUNT_OFFSET = 0x44;

constexpr uint32_t RECORDS = 16;
constexpr uint32_t RECORDS_OFFSET = 96;
constexpr uint32_t RECORD_BYTES = 48;
constexpr uint32_t RECORD_FLAG = 4;
constexpr uint32_t RECORD_BLOCK = 8;
constexpr uint32_t FLAG_UNUSED = 0x000000FF;

constexpr uint32_t CODED_SECTORS = 12;

// Calls `visit` with the offset of the block field of each record that is in use.
template <typename Visit>
void ForEachRecordBlock(ConstBytes table, Visit visit)
{
    for (uint32_t record = 0; record < RECORDS; ++record) {
        uint32_t offset = RECORDS_OFFSET + record * RECORD_BYTES;
        if (offset > SECTOR_BYTES)
            offset += SECTOR_SPARE_BYTES;
        if (GetLe32(table, offset + RECORD_FLAG) != FLAG_UNUSED)
            visit(offset + RECORD_BLOCK);
    }
}

} // namespace

class BBMgr_Skip_MX31 final : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& params) : BBMgr_Skip(params)
    {
        MoveMarkOnRequest(LAST_SECTOR_MARK_OFFSET);
    }
    ~BBMgr_Skip_MX31() override { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        Require(PageBytes() == LARGE_PAGE_BYTES && m_pages_per_blk >= TABLE_PAGES,
                PAGE_SIZE_NOT_SUPPORTED);
        Require(SureBlocks() >= TABLE_BLOCKS,
                "'BB: max allowed' leaves no block for the bad block table");
        m_block_map = BlockMap(*this);
        m_workspace = WorkSpace((1 + MAX_SOCKET_NUM) * TABLE_BYTES);
        ReadTemplate();

        Select(0, DataBlocks());
        Deselect(DataBlocks(), FirstTableBlock() - DataBlocks());
        Select(FirstTableBlock(), TABLE_BLOCKS);
        CommitSelection();
    }

    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        m_block_map.Translate(block, phys);
    }

    bool BadBlocksReadNotify() override
    {
        if (BBMgr_Skip::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS) {
            MapBlocks(socket);
            BuildTable(socket);
        }
        return false;
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block < FirstTableBlock() || block >= m_dev_blocks || page >= TABLE_PAGES)
            return BBMgr_Skip::PageDataGet(block, page, mode, data, window);
        mode = DATA_MODE_SET;
        for (const uint32_t socket : SOCKETS)
            data[socket] = &Table(socket)[page * LARGE_PAGE_BYTES];
    }

private:
    uint32_t DataBlocks() const { return SureBlocks() - TABLE_BLOCKS; }
    uint32_t FirstTableBlock() const { return m_dev_blocks - TABLE_BLOCKS; }

    Bytes Template() const { return Slice(m_workspace, 0, TABLE_BYTES); }
    Bytes Table(uint32_t socket) const
    {
        return Slice(m_workspace, (1 + socket) * TABLE_BYTES, TABLE_BYTES);
    }

    void ReadTemplate()
    {
        ReadImage(ImageOffset(FirstTableBlock()), Template());
        RequireInRange(GetLe32(Template(), 0) == SIGNATURE);
        ForEachRecordBlock(Template(), [&](uint32_t field) {
            RequireInRange(GetLe32(Template(), field) < m_dev_blocks);
        });
    }

    void MapBlocks(uint32_t socket)
    {
        m_block_map.SetSkipping(socket, 0, SureBlocks(), 0);
        uint32_t phys = m_dev_blocks;
        for (uint32_t block = m_dev_blocks; block-- > FirstTableBlock();) {
            phys = GoodBlockBelow(socket, phys);
            m_block_map.Set(socket, block, phys);
        }
    }

    void BuildTable(uint32_t socket)
    {
        const Bytes table = Table(socket);
        PutBytes(table, 0, Template());
        PutLe32(table, DATA_END_OFFSET, m_block_map.Get(socket, DataBlocks()));
        PutLe32(table, BAD_COUNT_OFFSET, m_bb_listed[socket]);
        ForEachRecordBlock(table, [&](uint32_t field) {
            PutLe32(table, field, m_block_map.Get(socket, GetLe32(table, field)));
        });
        for (uint32_t sector = 0; sector < CODED_SECTORS; ++sector)
            PutImxHammingCodes(StoredSector(table, sector), SECTOR_BYTES);
    }

    BlockMap m_block_map;
    Bytes m_workspace; // the template, then each socket's table
};

REGISTER_BB_SCHEME(134, "Skip_MX31", "BBMgr_Skip_MX31", BBMgr_Skip_MX31);
