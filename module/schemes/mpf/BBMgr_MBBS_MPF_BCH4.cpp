// For a boot loader that is stored in groups of equal blocks, and reads a flash bad-block table
// (VersionedBbtPage.h). The last two image blocks stand for the table and its mirror, which go to
// the highest two good blocks of the table area. A part that has a table already keeps it, with the
// version raised by one.
//
// Settings: those of MbbsScheme.h with group 0, and
//   "MBBS BCH4: Blocks Group for U-Boot"  3           blocks per group; one of them must be good
//   "MBBS BCH4: BB-Table Init Version"    0           nonzero: the version to write
//   "BB-Table location"                   last block  the top of the table area
//   "BB-Table reserved block number"      4           its size
//   "Good Block n number"                             from n = 0 on: blocks that must be good
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/schemes/mpf/MbbsScheme.h"
#include "module/schemes/mpf/VersionedBbtPage.h"
#include "platform/console.h"

using versioned_bbt::LAYOUT;
using versioned_bbt::VERSION_COLUMN;

namespace {

constexpr uint32_t TABLE_COPIES = 2;
constexpr uint32_t GOOD_BLOCKS_LISTED = 20;
constexpr uint16_t GOOD_BLOCK_FAIL_DATA = 0xFF;

// m_BBTExist: the bits beyond the four sockets are always set.
constexpr uint8_t NO_TABLES = 0xF0;
constexpr uint8_t ALL_TABLES = 0xFF;

} // namespace

class BBMgr_MBBS_MPF_BCH4 final : public MbbsScheme {
public:
    using MbbsScheme::MbbsScheme;
    ~BBMgr_MBBS_MPF_BCH4() override { dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n"); }

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableGetNumPages() override { return static_cast<int>(m_BBTReserved); }
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_GetBadBlockInfo(uint8_t* info) override;

private:
    void ReadBootGroups();
    void ReadTableSettings();
    void SelectTableBlocks() const;
    void ReadGoodBlocks();
    bool FailForGoodBlocks() const;
    void MapBlocks(uint32_t socket);
    void MapBlocks_BBT(uint32_t socket);
    void CreateBBT(uint32_t socket) const;
    void FinishCopy(uint32_t socket, BBT_COPY_E copy) const;
    bool HasTable(uint32_t socket) const { return (m_BBTExist >> socket) & 1; }

    uint32_t m_BBSLastPartition = 0;
    uint32_t m_UBootBlockGroup = 3;
    uint32_t m_BBTInitVersion = 0;
    bool m_BBTResetVersion = false;
    uint32_t m_BBTLocation = 0;
    uint32_t m_BBTReserved = 4;
    FirmwareBuffer<bool> m_GoodBlockFlag;
    SocketPages m_TablePage_p; // as the target reads it
    SocketPages m_PhysPage_p;  // a copy of it, as it goes over the bus
    uint8_t m_BBTExist = 0;    // the sockets that had a table, or hold no part
};

void BBMgr_MBBS_MPF_BCH4::Initialize()
{
    BadBlockMgr::Initialize();
    Require(MainBytes() == LARGE_MAIN_BYTES && PageBytes() >= LARGE_PAGE_BYTES,
            "This BBM only support large page device.");
    Require(BbtBitmap::BytesFor(m_dev_blocks) <= MainBytes(), "BBTable format is wrong.");

    ReadPartitions();
    for (uint32_t index = 0; const Partition& partition : m_partitions) {
        dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", index++, partition.start,
                  partition.length, partition.IsUsed() ? partition.Size() : Partition::UNUSED);
    }
    ReadBootGroups();
    ReadTableSettings();

    m_partitions.DeselectGaps();
    SelectTableBlocks();
    m_dwBlockMap = BlockMap(*this);
    m_TablePage_p = SocketPages(*this);
    m_PhysPage_p = SocketPages(*this);
    ReadGoodBlocks();
}

void BBMgr_MBBS_MPF_BCH4::ReadBootGroups()
{
    m_BBSLastPartition = ReadLastPartition(0);
    dbgprintf("BBS %d End block 0x%X\n", 0, m_BBSLastPartition);

    m_UBootBlockGroup = Setting("MBBS BCH4: Blocks Group for U-Boot", m_UBootBlockGroup);
    Require(m_UBootBlockGroup != 0 &&
                m_partitions[m_BBSLastPartition].length % m_UBootBlockGroup == 0,
            "U-Boot Size must be multiple of Blocks Group.");
    dbgprintf("MBBS BCH4: Blocks Group for U-Boot %d\n", m_UBootBlockGroup);
}

void BBMgr_MBBS_MPF_BCH4::ReadTableSettings()
{
    m_BBTInitVersion = Setting("MBBS BCH4: BB-Table Init Version");
    m_BBTResetVersion = m_BBTInitVersion != 0;
    dbgprintf("MBBS BCH4: BB-Table Init Version %d\n", m_BBTInitVersion);
    dbgprintf("MBBS BCH4: Reset BB-Table Version %d\n", m_BBTResetVersion);

    m_BBTLocation = Setting("BB-Table location", m_dev_blocks - 1);
    m_BBTReserved = Setting("BB-Table reserved block number", m_BBTReserved);
    dbgprintf("BB-Table location %d\n", m_BBTLocation);
    dbgprintf("BB-Table reserved block number %d\n", m_BBTReserved);
    Require(m_BBTLocation < m_dev_blocks && m_BBTReserved >= TABLE_COPIES &&
                m_BBTReserved - 1 <= m_BBTLocation,
            "BB-Table location or reserved block number error.");
}

void BBMgr_MBBS_MPF_BCH4::SelectTableBlocks() const
{
    for (const BBT_COPY_E copy : {BBT_MAIN, BBT_MIRROR}) {
        const uint32_t block = m_dev_blocks - copy;
        if (IsSelected(block))
            Log("Warning: BBT reserved block %d may be replaced with BBT information!\n", block);
        Select(block);
    }
    CommitSelection();
}

void BBMgr_MBBS_MPF_BCH4::ReadGoodBlocks()
{
    m_GoodBlockFlag = Allocate<bool>(m_dev_blocks);
    Log("Good block information start");
    for (uint32_t number = 0; number < m_dev_blocks; ++number) {
        const std::optional<uint32_t> block = FindSetting(Text("Good Block %d number", number));
        if (!block)
            break;
        if (*block >= m_dev_blocks)
            continue;
        m_GoodBlockFlag[*block] = true;
        if (number < GOOD_BLOCKS_LISTED)
            Log("%d. block %d must be good", number, *block);
        else if (number == GOOD_BLOCKS_LISTED)
            Log("Only 20 items listed");
    }
    Log("Good block information end");
}

bool BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify() || FailForGoodBlocks())
        return true;
    for (const uint32_t socket : SOCKETS) {
        MapBlocks(socket);
        CreateBBT(socket);
    }
    CheckOwnBlocks(); // data may be skipped into the table area
    return false;
}

// One report for all the sockets with a bad block that must be good. True when none is left.
bool BBMgr_MBBS_MPF_BCH4::FailForGoodBlocks() const
{
    uint8_t failed = 0;
    for (const uint32_t socket : SOCKETS) {
        for (const BadBlkTable& entry : BadBlocks(socket)) {
            if (!m_GoodBlockFlag[entry.bad_block])
                continue;
            Log("Dut %d found bad block at %d", socket, entry.bad_block);
            failed |= 1 << socket;
            break;
        }
    }
    return failed != 0 &&
           m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, failed, 0, GOOD_BLOCK_FAIL_DATA) == 0;
}

void BBMgr_MBBS_MPF_BCH4::MapBlocks(uint32_t socket)
{
    m_dwBlockMap.Fill(socket, NO_BLOCK);
    MapOneToOne(socket, 0, m_BBSLastPartition, {m_UBootBlockGroup, Units::ONE_BLOCK_IN_EACH});
    MapSkippingFrom(socket, m_BBSLastPartition + 1);
    MapBlocks_BBT(socket);
}

// The target does without a mirror.
void BBMgr_MBBS_MPF_BCH4::MapBlocks_BBT(uint32_t socket)
{
    const uint32_t lowest = m_BBTLocation + 1 - m_BBTReserved;
    const uint32_t main = GoodBlockBelow(socket, m_BBTLocation + 1, lowest);
    m_dwBlockMap.Set(socket, m_dev_blocks - BBT_MAIN, main);
    m_dwBlockMap.Set(socket, m_dev_blocks - BBT_MIRROR, GoodBlockBelow(socket, main, lowest));
    if (main == NO_BLOCK)
        FailSocket(socket, Text("Not enough blocks to store BBTable on SKT %d \n", Shown(socket)));
}

// Unless every part had a table, the layout follows the factory marks, and so must the bitmaps.
// A new table has version FF.
void BBMgr_MBBS_MPF_BCH4::CreateBBT(uint32_t socket) const
{
    const Bytes page = m_TablePage_p.Page(socket);
    ++page[VERSION_COLUMN];
    dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", socket,
              page[VERSION_COLUMN]);

    if (!HasTable(socket))
        FillBytes(page);
    if (m_BBTExist != ALL_TABLES) {
        dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", socket);
        versioned_bbt::ClearBitmap(page);
        LAYOUT.bitmap.MarkAll(page, BadBlocks(socket));
    }
    if (m_BBTResetVersion)
        PutU8(page, VERSION_COLUMN, m_BBTInitVersion);
    versioned_bbt::PutCodes(page);
}

void BBMgr_MBBS_MPF_BCH4::FinishCopy(uint32_t socket, BBT_COPY_E copy) const
{
    const Bytes page = m_PhysPage_p.Page(socket);
    PutBytes(page, 0, m_TablePage_p.Page(socket));
    LAYOUT.PutSignature(page, copy);
    SwapIfWideBus(page);
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    if (block < m_dev_blocks - TABLE_COPIES)
        return MbbsScheme::PageDataGet(block, page, mode, data, window);
    if (page != 0)
        return HandOutToAll(nullptr, mode, data);

    for (const uint32_t socket : SOCKETS)
        FinishCopy(socket, BbtCopyOf(block, m_dev_blocks));
    m_PhysPage_p.HandOut(mode, data);
    m_dwBlockMap.LeaveOutUnmapped(block, mode, data);
}

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark()
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark\n");
    m_BBTExist = NO_TABLES;
    for (const uint32_t socket : SOCKETS) {
        if (!IsActive(socket))
            m_BBTExist |= 1 << socket;
        m_TablePage_p.Fresh(socket);
    }
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark m_BBTExist 0x%X\n", m_BBTExist);
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page)
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage pageindex %d\n", index);
    block = static_cast<int>(m_BBTLocation) - index;
    page = 0;
    return 1;
}

// The first copy found counts, by its pattern alone.
int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int index, uint16_t** data)
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n", index);
    for (const uint32_t socket : SOCKETS) {
        if (HasTable(socket))
            continue;
        const Bytes page = m_TablePage_p.Page(socket);
        BBTable_Flexmemcpy(page.data(), data[socket]);
        SwapIfWideBus(page);
        if (!LAYOUT.CopyIn(page))
            continue;
        m_BBTExist |= 1 << socket;
        dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", socket);
    }
    return m_BBTExist != ALL_TABLES;
}

int BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(uint8_t* info)
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n", m_BBTExist);
    if (m_BBTExist != ALL_TABLES)
        return 0;
    for (const uint32_t socket : SOCKETS) {
        if (!IsActive(socket))
            continue;
        for (uint32_t block = 0; block < m_dev_blocks; ++block) {
            if (LAYOUT.bitmap.IsBad(m_TablePage_p.Page(socket), block))
                info[block] |= 1 << socket;
        }
    }
    return 1;
}

REGISTER_BB_SCHEME(249, "Multi bad block scheme multi partition style", "BBMgr_MBBS_MPF_BCH4",
                   BBMgr_MBBS_MPF_BCH4);
