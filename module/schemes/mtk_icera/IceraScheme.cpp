// The Icera layout: settings, placement and the bad-block budget of each area.
#include "module/schemes/mtk_icera/IceraScheme.h"

#include "platform/console.h"

#include <algorithm>

namespace {

constexpr struct {
    const char* start;
    const char* blocks;
} PARTITION_SETTINGS[] = {
    {"ICERA: Filesystem Start Block", "ICERA: Filesystem 1st Partition Blocks"},
    {"ICERA: Filesystem 2nd Partition Start Block", "ICERA: Filesystem 2nd Partition Blocks"},
    {"ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 3rd Partition Blocks"},
    {"ICERA: Filesystem 4th Partition Start Block", "ICERA: Filesystem 4th Partition Blocks"},
    {"ICERA: Filesystem 5th Partition Start Block", "ICERA: Filesystem 5th Partition Blocks"},
};

} // namespace

void IceraScheme::Initialize()
{
    dbgprintf("%s", m_headings.initialize);
    dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
              m_mainarea_sz_bytes, m_spare_sz_bytes, m_page_sz_bytes);
    BadBlockMgr::Initialize();
    Require(m_img_blocks <= m_dev_blocks, IMAGE_EXCEEDS_DEVICE);
    Require(m_blk_bad_max < m_dev_blocks, UBA_STARTS_IN_RBA);

    ReadSettings();
    ReadPartitions();
    ComputeBudgets();

    m_ecc_buf = SocketPages(*this);
    m_BadBlockInfo_p = FirmwareBuffer<uint8_t>(*m_flashapi_p, m_dev_blocks);
    Assert(static_cast<bool>(m_BadBlockInfo_p), "assert failed: m_BadBlockInfo_p");

    DeselectGaps();
    PrintLayout();
}

void IceraScheme::ReadSettings()
{
    m_dwNumHeaderCpy = Setting("ICERA: Header Copies", m_dwNumHeaderCpy);
    m_dwBootCodeBlocks = Setting("ICERA: Boot Code Blocks", m_dwBootCodeBlocks);
    m_dwBootCodeCopies = Setting("ICERA: Boot Code Copies", m_dwBootCodeCopies);
    m_dwImageFSStartBlock = Setting(PARTITION_SETTINGS[0].start, m_dwImageFSStartBlock);
    m_dwMaxBBallowedWithinHeaderArea = Setting("ICERA: Max BB in Header Area");

    constexpr uint64_t GOOD_COPIES_NEEDED = 2;
    Require(m_dwMaxBBallowedWithinHeaderArea + GOOD_COPIES_NEEDED <= m_dwNumHeaderCpy,
            "Too many BB allowed in header area!");
}

// A start or a size that is out of place counts as absent.
void IceraScheme::ReadPartitions()
{
    const uint32_t end = NumBlocksProgGet();
    m_fs_start[0] = m_dwImageFSStartBlock;
    for (uint32_t k = 0; k < FS_PARTITIONS; ++k) {
        if (k > 0) {
            const uint32_t start = Setting(PARTITION_SETTINGS[k].start);
            m_fs_start[k] = start > m_fs_start[k - 1] && start < end ? start : end;
        }
        const uint32_t room = end - std::min(m_fs_start[k], end);
        const uint32_t blocks = Setting(PARTITION_SETTINGS[k].blocks);
        m_fs_blocks[k] = blocks != 0 && blocks < room ? blocks : room;
    }
}

// The partitions in use come first, in ascending order.
void IceraScheme::ComputeBudgets()
{
    std::fill_n(m_fs_bb_max, FS_PARTITIONS, static_cast<int32_t>(m_blk_bad_max));
    for (uint32_t k = 0; k + 1 < FS_PARTITIONS && IsUsed(k + 1); ++k) {
        m_fs_bb_max[k] = static_cast<int32_t>(m_fs_start[k + 1] - m_fs_start[k] - m_fs_blocks[k]);
        if (m_fs_bb_max[k] >= 0)
            continue;
        dbgprintf(
            "ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
            k, m_fs_start[k], m_fs_blocks[k], m_fs_bb_max[k]);
        dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", k + 1, m_fs_start[k + 1]);
        Raise(ALG_ERROR_SETUP, "FS partition settings overlapped!");
    }

    const uint64_t boot_end = m_dwNumHeaderCpy + uint64_t{m_dwBootCodeBlocks} * m_dwBootCodeCopies;
    Require(boot_end <= m_dwImageFSStartBlock && m_dwImageFSStartBlock <= NumBlocksProgGet(),
            "Filesystem start block error");
    m_boot_spare = m_dwImageFSStartBlock - static_cast<uint32_t>(boot_end);
}

void IceraScheme::DeselectGaps()
{
    Deselect(m_dwImageFSStartBlock - m_boot_spare, m_boot_spare);
    for (uint32_t block = m_dwImageFSStartBlock; block < NumBlocksProgGet(); ++block) {
        if (FindFSPartition(block) == NONE)
            Deselect(block);
    }
    CommitSelection();
}

void IceraScheme::PrintLayout()
{
    dbgprintf("%s", m_headings.layout);
    dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", m_dwNumHeaderCpy,
              m_dwMaxBBallowedWithinHeaderArea);
    dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
              m_dwBootCodeBlocks, m_dwBootCodeCopies, m_dwImageFSStartBlock);
    for (uint32_t k = 0; k < FS_PARTITIONS && IsUsed(k); ++k)
        dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", k,
                  m_fs_start[k], m_fs_blocks[k], m_fs_bb_max[k]);
}

bool IceraScheme::IsUsed(uint32_t partition)
{
    return m_fs_start[partition] < NumBlocksProgGet() && m_fs_blocks[partition] != 0;
}

int IceraScheme::FindFSPartition(uint32_t block)
{
    for (uint32_t k = 0; k < FS_PARTITIONS; ++k) {
        if (block >= m_fs_start[k] && block - m_fs_start[k] < m_fs_blocks[k])
            return static_cast<int>(k);
    }
    return NONE;
}

uint32_t IceraScheme::NumBlocksProgGet()
{
    return std::min(m_img_blocks, SureBlocks());
}

void IceraScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    if (block < m_dwNumHeaderCpy) {
        std::fill_n(phys, MAX_SOCKET_NUM, block);
    } else if (block < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(block, phys, m_dwNumHeaderCpy);
    } else {
        const int partition = FindFSPartition(block);
        BlockNumTranslate_Skip(block, phys, m_fs_start[partition == NONE ? 0 : partition]);
    }
}

bool IceraScheme::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM && !NoSocketLeft(); ++socket) {
        CheckBudgets(socket);
        CheckBitmapReach(socket);
    }
    return NoSocketLeft();
}

void IceraScheme::CheckBudgets(uint32_t socket)
{
    const uint32_t in_headers = CountBadBlocks(socket, 0, m_dwNumHeaderCpy - 1);
    if (in_headers > m_dwMaxBBallowedWithinHeaderArea) {
        const Text line(
            "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
            in_headers, Shown(socket), m_dwMaxBBallowedWithinHeaderArea);
        FailSocket(socket, line);
        return;
    }

    const uint32_t in_boot = CountBadBlocks(socket, m_dwNumHeaderCpy, m_dwImageFSStartBlock - 1);
    if (in_boot > m_boot_spare) {
        const Text line(
            "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
            in_boot, Shown(socket), m_boot_spare);
        FailSocket(socket, line);
        return;
    }

    for (uint32_t k = 0; k < FS_PARTITIONS && IsUsed(k); ++k) {
        const auto allowed = static_cast<uint32_t>(m_fs_bb_max[k]);
        const uint32_t found =
            CountBadBlocks(socket, m_fs_start[k], m_fs_start[k] + m_fs_blocks[k] + allowed - 1);
        if (found <= allowed)
            continue;
        const Text line(
            "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
            found, k, Shown(socket), allowed);
        FailSocket(socket, line);
    }
}

// A large part with small pages has more blocks than a page has bits.
void IceraScheme::CheckBitmapReach(uint32_t socket)
{
    if (CountBadBlocks(socket, BitmapBlocks(), NO_BLOCK) != 0)
        FailOnce(socket, Text("Bad block beyond the bad block bitmap on DUT%d\n", Shown(socket)));
}
