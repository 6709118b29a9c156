// Where LGE25 puts its two table blocks, and their code.
#include "module/schemes/ffs/BBMgr_RBA_LGE25.h"

#include "module/bbm/Registration.h"
#include "module/ecc/BchCodes.h"
#include "platform/console.h"

namespace {

constexpr uint32_t SIGNATURE = 0x8192A5A7;
constexpr uint32_t DATA_BLOCKS = 1976;
constexpr uint32_t RBA_START = 1984;

} // namespace

BBMgrRBALGE25::BBMgrRBALGE25(const BB_SCHEME_PARAMS& params)
    : LgeScheme(params, {.signature = SIGNATURE, .put_field = PutBe32})
{}

BBMgrRBALGE25::~BBMgrRBALGE25()
{
    dbgprintf("BBMgrRBALGE25: dtor\n");
}

void BBMgrRBALGE25::Initialize()
{
    InitializeWith(DATA_BLOCKS, RBA_START);
}

void BBMgrRBALGE25::InitializeWith(uint32_t data_blocks, uint32_t rba_start)
{
    m_dwBBTBlock = data_blocks;
    m_dwBBTDupBlock = data_blocks + 1;
    SetUp(0, rba_start);

    Deselect(data_blocks, m_dev_blocks - data_blocks);
    CommitSelection();
    Select(m_dwBBTBlock);
    dbgprintf("%d devices set enabled for BBT program\n", m_dwBBTBlock);
    Select(m_dwBBTDupBlock);
    dbgprintf("%d devices set enabled for BBT duplicate program\n", m_dwBBTDupBlock);
    CommitSelection();
}

bool BBMgrRBALGE25::IsTableBlock(uint32_t block) const
{
    return block == m_dwBBTBlock || block == m_dwBBTDupBlock;
}

// A bad block among the table's gets a replacement and an entry, but does not count.
void BBMgrRBALGE25::MapSocket(uint32_t socket)
{
    PlaceReplacements(socket, m_dwBBTBlock);
    FillMap(socket, 0);
    PlaceTableBlocks(socket);
    dbgprintf("fill a dwBlockMap End\n");
}

void BBMgrRBALGE25::PlaceTableBlocks(uint32_t socket)
{
    const uint32_t lowest = SkipBadBlocks(socket, m_dwBBTBlock, m_dwBBTBlock);
    const uint32_t highest = GoodBlockBelow(socket, m_usRBAStart, lowest + 1);
    if (highest == NO_BLOCK)
        return FailTableBlock(socket, m_dwBBTBlock);

    dwBlockMap.Set(socket, m_dwBBTBlock, lowest);
    dwBlockMap.Set(socket, m_dwBBTDupBlock, highest);
    dbgprintf("%d ==> %d\n", m_dwBBTBlock, lowest);
    dbgprintf("%d ==> %d\n", m_dwBBTDupBlock, highest);
}

void BBMgrRBALGE25::EncodePage(Bytes page) const
{
    const Bytes spare = page.subspan(MainBytes());
    FillBytes(spare);
    ecc::CalculateSpareData(page.data(), MainBytes(), spare.data());
}

REGISTER_BB_SCHEME(275, "RBALGE25", "..\\BBMgr_RBA_LGE25", BBMgrRBALGE25);
