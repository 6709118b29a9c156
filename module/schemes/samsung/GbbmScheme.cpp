// The areas of the GBBM2 schemes, and where their blocks go.
#include "module/schemes/samsung/GbbmScheme.h"

#include "platform/console.h"

void GbbmScheme::Initialize()
{
    m_UnlockedAreaStartBlk = RequiredSetting("Unlocked area: Start block");
    m_usRBABlkAmount = RequiredSetting(m_spec_func_RBA_size);
    Require(m_usRBABlkAmount >= ControlBlocks() && m_usRBABlkAmount <= m_dev_blocks,
            RBA_EXCEEDS_DEVICE);

    // With this limit the base rules see to it that the RBA never runs out.
    m_blk_bad_max = m_usRBABlkAmount - ControlBlocks();
    BadBlockMgr::Initialize();

    TakeBuffers();
    ReadAreaSettings();
    ReadFurtherSettings();
    CheckAreas();
    m_UBABlocks = m_img_blocks - m_usUBAStartNo - m_usRBABlkAmount;
    SelectControlBlocks();
}

void GbbmScheme::TakeBuffers()
{
    m_SpecialPages =
        SpecialPageMemory((m_style.last_special_page + 1) * MAX_SOCKET_NUM * PageBytes());
    FillBytes(m_SpecialPages);
    m_ComposePage = SocketPages(*this);
    m_BlankPage_p = Allocate(PageBytes(), ERASED_BYTE);
}

Bytes GbbmScheme::SpecialPageMemory(uint32_t bytes)
{
    m_SpecialPageBuffer = Allocate<uint8_t>(bytes);
    return m_SpecialPageBuffer;
}

void GbbmScheme::ReadAreaSettings()
{
    m_usRBAStartNo = RequiredSetting(m_spec_func_RBA_start);
    Log("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", m_usRBAStartNo, m_usRBABlkAmount);
    m_usUBAStartNo = RequiredSetting(m_spec_func_UBA_start);
    Log("m_usUBAStartNo=%d", m_usUBAStartNo);

    if (m_style.needs_os_settings) { // a job must have them, though they have no effect
        RequiredSetting(m_OS_startblk_str);
        RequiredSetting(m_OS_numblks_str);
    }
    Log("m_UnlockedAreaStartBlk=%d", m_UnlockedAreaStartBlk);
}

void GbbmScheme::CheckAreas() const
{
    const uint64_t rba_end = uint64_t{m_usRBAStartNo} + m_usRBABlkAmount;
    Require(m_img_blocks <= m_dev_blocks, IMAGE_EXCEEDS_DEVICE);
    Require(m_usUBAStartNo < m_dev_blocks, UBA_EXCEEDS_DEVICE);
    Require(rba_end <= m_dev_blocks, RBA_EXCEEDS_DEVICE);
    Require(rba_end == m_dev_blocks, "RBA area is not at the end of the device");
    Require(m_usUBAStartNo < m_usRBAStartNo, UBA_STARTS_IN_RBA);
    Require(m_UnlockedAreaStartBlk >= m_usUBAStartNo,
            "Start of second partition is below UBA start");
    Require(m_UnlockedAreaStartBlk < m_usRBAStartNo,
            "Start of second partition overlaps with RBA area");
    Require(m_usUBAStartNo + m_usRBABlkAmount <= m_img_blocks, UBA_EXCEEDS_DEVICE);
}

void GbbmScheme::SelectControlBlocks() const
{
    for (const SECTOR_KIND_E kind : {SECTOR_PROGRAM, SECTOR_ERASE}) {
        Select(m_UBABlocks, ControlBlocks(), kind);
        if (m_style.six_control_blocks)
            Select(m_usRBAStartNo, ControlBlocks(), kind);
    }
    CommitSelection();
}

bool GbbmScheme::BadBlocksReadNotify()
{
    return BadBlockMgr::BadBlocksReadNotify() || PCBBufferGenerate();
}

// The two ends never meet: the list is no longer than the RBA less its control blocks.
void GbbmScheme::CalculateReplacementBlks(uint32_t socket)
{
    uint32_t top = m_dev_blocks;
    uint32_t low = m_usRBAStartNo;
    const auto take_top = [&] { return top = GoodBlockBelow(socket, top); };
    const auto take_low = [&] {
        low = SkipBadBlocks(socket, low, low);
        return low++;
    };

    uint32_t* const control = m_ControlBlock[socket];
    for (uint32_t block = FirstControlBlock(); block <= LastControlBlock(); ++block)
        control[block] = block < LPCB1 ? take_low() : take_top();

    for (BadBlkTable& entry : BadBlocks(socket)) {
        if (entry.bad_block < LockedArea().end)
            entry.replace_block = take_top();
        else if (entry.bad_block < UnlockedArea().end)
            entry.replace_block = take_low();
        else
            entry.replace_block = entry.bad_block;
    }

    if (m_style.six_control_blocks)
        dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", socket, control[UPCB1],
                  socket, control[LPCB1]);
}

GbbmScheme::ControlBlock GbbmScheme::ControlBlockOf(uint32_t block) const
{
    return static_cast<ControlBlock>(FirstControlBlock() + block - m_UBABlocks);
}

void GbbmScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    RequireInRange(block < NumBlocksProgGet());
    if (block < m_UBABlocks)
        return TranslateByReplacement(m_usUBAStartNo + block, phys);

    for (const uint32_t socket : SOCKETS)
        phys[socket] = m_ControlBlock[socket][ControlBlockOf(block)];
}
