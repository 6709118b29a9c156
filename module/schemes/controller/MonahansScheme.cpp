// The settings and the spare-area layouts that the Monahans schemes share.
#include "module/schemes/controller/MonahansScheme.h"

#include "platform/console.h"

namespace {

// The target adds later versions of the table from the last page of block 0 downwards.
constexpr uint32_t TABLE_PAGES = 24;

constexpr uint32_t ON_CHIP_CODE_OFFSET = 8;

} // namespace

MonahansScheme::~MonahansScheme()
{
    dbgprintf("%s", m_lines.dtor);
}

void MonahansScheme::Initialize()
{
    dbgprintf(m_lines.initialize, m_dev_word_size);
    RelocationScheme::Initialize();
    ReadReservedBlocks();

    m_update_ecc = Setting(m_spec_func_spare_area_type) != 0;
    if (m_update_ecc) {
        dbgprintf("Need to Update ECC field\n");
        Require(CodeFitsPage(), LARGE_PAGES_ONLY);
    }
    m_force_ff = Setting("MON: Force filling FF to reserved bad block tables") == 1;

    m_next_reserved_block = Setting("MON: Next Block of Reserved Area", m_next_reserved_block);
    Require(m_next_reserved_block >= m_reserved_blocks && m_next_reserved_block <= m_dev_blocks,
            "the value of 'MON: Next Block of Reserved Area' is over range!");
    SetUpPool({.blocks = m_reserved_blocks, .end = m_next_reserved_block});
}

void MonahansScheme::ReadReservedBlocks()
{
    m_reserved_blocks = RequiredSetting("MON: Number of Reserved blocks",
                                        "Missed Special Feature 'MON: Number of Reserved blocks'");
    Require(m_reserved_blocks <= m_dev_blocks,
            "the value of 'MON: Number of Reserved blocks' is over range!");
    Require(NrRelocationTable::BytesFor(m_reserved_blocks) < MainBytes(),
            "No Enough space for the BB table\n");
    dbgprintf("Number of Reserved blocks=#%d\n", m_reserved_blocks);
}

void MonahansScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                 uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    RelocationScheme::PageDataGet(block, page, mode, data, window);
    const uint32_t pages_behind = m_pages_per_blk - 1 - page;
    if (m_force_ff && block == 0 && pages_behind > 0 && pages_behind < TABLE_PAGES)
        HandOutToAll(nullptr, mode, data);
}

void MonahansScheme::ProtectTablePage(Bytes page)
{
    if (m_update_ecc)
        UpdateEcc(page);
}

void MonahansScheme::ReportUnsupportedBus()
{
    dbgprintf("Not Supportted A\n");
}

void MonahansScheme::EraseOnChipEccFields(Bytes page) const
{
    for (uint32_t sector = 0; sector < Sectors(); ++sector)
        FillBytes(SectorSpare(page, sector).subspan(ON_CHIP_CODE_OFFSET));
}
