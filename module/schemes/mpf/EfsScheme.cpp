#include "module/schemes/mpf/EfsScheme.h"

#include <algorithm>

void EfsScheme::Initialize()
{
    BBMgr_Qualcomm::Initialize();
    ReadSettings();
    m_dwBlockMap = BlockMap(*this);
    Deselect(m_BootBlocks, ImagePaddingBlocks());
}

void EfsScheme::ReadSettings()
{
    m_DevFSStart = Setting("EFS: Device Start block", m_DevFSStart);
    m_ImgFSStart = Setting("EFS: Image Start block", m_ImgFSStart);
    m_BootBlocks = Setting("EFS: Boot/Code Partition Size", m_BootBlocks);

    Require(m_ImgFSStart <= m_DevFSStart, "Device FS start is less than the Image FS start.");
    Require(m_ImgFSStart <= m_dev_blocks, "Image FS start exceeds device size.");
    Require(m_BootBlocks <= m_dev_blocks, "Boot/Code partition exceeds device size.");
    Require(m_BootBlocks <= m_DevFSStart, "Boot/Code partition exceeds the Device FS start.");
    m_PadBlocks = m_DevFSStart - m_BootBlocks;
}

uint32_t EfsScheme::ImagePaddingBlocks() const
{
    return std::max(m_ImgFSStart, m_BootBlocks) - m_BootBlocks;
}

bool EfsScheme::BadBlocksReadNotify()
{
    if (BBMgr_Qualcomm::BadBlocksReadNotify())
        return true;
    for (const uint32_t socket : SOCKETS) {
        CheckBadBlocks(socket);
        MapBlocks(socket);
    }
    return NoSocketLeft();
}

void EfsScheme::CheckBadBlocks(uint32_t socket)
{
    if (CountBadBlocks(socket, 0, m_DevFSStart) <= m_PadBlocks)
        return;
    FailSocket(
        socket,
        Text(
            "There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n",
            m_PadBlocks, Shown(socket)));
}

void EfsScheme::MapBlocks(uint32_t socket)
{
    m_dwBlockMap.Fill(socket, NO_BLOCK);
    MapPadding(socket, m_dwBlockMap.SetSkipping(socket, 0, m_BootBlocks, 0));

    const uint32_t first = m_BootBlocks + ImagePaddingBlocks();
    const uint32_t end = std::clamp(NumBlocksProgGet(), first, m_dev_blocks);
    m_dwBlockMap.SetSkipping(socket, first, end - first, std::min(m_DevFSStart, m_dev_blocks));
}

void EfsScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    m_dwBlockMap.Translate(block, phys);
    for (const uint32_t socket : SOCKETS)
        RequireInRange(phys[socket] < m_dev_blocks || phys[socket] == NO_BLOCK ||
                       !IsActive(socket));
}
