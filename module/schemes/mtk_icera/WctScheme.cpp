// The WCT schemes' settings, checks and selection, and their FDM 4.x mapping.
#include "module/schemes/mtk_icera/WctScheme.h"

#include <algorithm>

namespace {

constexpr uint32_t FDM_5 = 0x500;
constexpr uint32_t FEATURE_MODE_BITS = 0x03;

} // namespace

bool WctScheme::IsFdm5() const
{
    return m_FMDVersion == FDM_5;
}

WctScheme::FeatureMode WctScheme::Mode() const
{
    return static_cast<FeatureMode>(m_Feature & FEATURE_MODE_BITS);
}

// Looks at the last code partition alone. Null means either that it lacks the bits or that there
// are no code partitions, which mode 1 allows.
const FdmScheme::Partition* WctScheme::LastCodeWith(uint32_t bits) const
{
    const auto code = CodePartitions();
    return !code.empty() && code.back().Has(bits) ? &code.back() : nullptr;
}

// The format settings come first, for Mode and IsFdm5 read them. ReadPartitions needs to know
// whether the settings already named a file system, and CheckLayout counts the FDM 5.0 regions for
// which SelectBlocks then allocates tables.
void WctScheme::Initialize()
{
    BadBlockMgr::Initialize();
    Trace("BBMgr_MTK_WCT: Initialize\n");
    ReadFormatSettings();
    if (Mode() == EX_HEADER)
        ReadExHeaderSettings();
    else
        ReadFileSystemSettings();
    ReadPartitions();
    CheckLayout();

    AllocateMaps();
    if (IsFdm5())
        m_dwMapTableIndex = BlockMap(*this);
    else if (m_fs_exists)
        ReadPatternPage();
    if (Mode() == EX_HEADER)
        m_ex_header_buf = Allocate<uint8_t>(MAX_SOCKET_NUM * EX_HEADER_BYTES);

    SelectBlocks();
    Trace("end of BBMgr_MTK_WCT: Initialize\n");
}

void WctScheme::SelectBlocks()
{
    Deselect(0, m_header_blocks);
    for (uint32_t block = 0; block < m_header_blocks; ++block)
        Trace("header_blk = %d does not programmed\n", block);
    CommitSelection();
    if (m_fs_exists) {
        IsFdm5() ? MakeFSData() : SelectPatternBlocks();
        Trace("Make m_dwReMapIndex\n");
    }
    SelectCodeBlocks();
}

void WctScheme::ReadFormatSettings()
{
    m_FMDVersion = Setting("FMD Version");
    m_spare.version = Setting("ECC Version");
    m_spare.large_page = MainBytes() == LARGE_MAIN_BYTES;
    m_Feature = Setting("Feature set");
    m_MapTableOffset = Setting("Map Table Offset");
    Trace("m_Feature = 0x%4X\n", m_Feature);
    Trace("FMD Version = 0x%4X\n", m_FMDVersion);
}

void WctScheme::ReadExHeaderSettings()
{
    const uint32_t blocks = Setting("Ex-Header Block");
    // One setting holds both block numbers: 0x00060005 gives 5 and 6.
    m_ex_header0 = blocks & UINT16_MAX;
    m_ex_header1 = blocks >> 16;
    m_ex_addr = Setting("Ex-Header Addr");
    Trace("m_ex_header0 = 0x%4X\n", m_ex_header0);
    Trace("m_ex_header1 = 0x%4X\n", m_ex_header1);
    Trace("m_ex_addr = 0x%4X\n", m_ex_addr);
    // The address is compared with the block size less the header, because address plus header
    // could wrap for a large setting. As the header stays inside the block, GetExtBlkData can read
    // on into the next page.
    Require(m_ex_header0 < m_dev_blocks && m_ex_addr <= BlockMainBytes() - EX_HEADER_BYTES,
            "Ex-Header lies outside its block or the device.");
    // No block of the device reaches this value, so nothing counts as file system until
    // CheckFSData finds a used disk and lowers it.
    m_FS_Start_L = m_dev_blocks;
}

void WctScheme::ReadFileSystemSettings()
{
    m_fs_area.start = Setting("FielSystem Start Block");
    m_fs_exists = m_fs_area.IsUsed();
    m_FS_Start_L = m_fs_exists ? m_fs_area.start : m_dev_blocks;
    if (!m_fs_exists)
        return;

    // The word at the table's start is the count and the block entries follow it, which is why
    // GetBlkDataInFile and FMD4MapBlocks skip one word.
    m_fs_area.size = m_logical_blk_num = ReadTableWord(m_MapTableOffset);
    m_FS_Start_P = Setting("FielSystem Start Physical Block");
    const uint32_t blocks = Setting("FileSystem Physical number of Blocks");
    // FDM 5.0 starts at 0 because CheckFSData counts the regions one by one. For FDM 4.x a
    // remainder smaller than REGION_BLOCKS is dropped.
    m_region_num = IsFdm5() ? 0 : static_cast<uint16_t>(blocks / REGION_BLOCKS);
}

void WctScheme::ReadPartitions()
{
    const uint32_t count = Setting("Max Partitions");
    Require(count != 0, "Image Error: Number of Partitions set to 0.");
    Require(count <= MAX_PARTITIONS, "Image Error: More than 16 Partitions.");

    // Outside mode 1 the partitions are all code. In mode 1 this is the count for an image without
    // a file system partition, where the variant decides between all and none.
    m_num_code_partitions = Mode() != EX_HEADER || m_variant.all_code_without_fs ? count : 0;
    for (uint32_t i = 0; i < count; ++i) {
        Partition& partition = m_partitions[i];
        partition.start = Setting(Text("MTK Partition %d Start", i));
        partition.size = Setting(Text("MTK Partition %d Size", i));
        partition.attribute = Setting(Text("MTK Partition %d Attribute", i));
        partition.max_blocks = Setting(Text("MTK Partition %d Max Blks", i));
        CheckStart(partition);
        // The first FILE_SYSTEM partition splits the list: found at index 4 of 6, it leaves 4 code
        // and 2 file system partitions. Those behind it go with the file system whatever their
        // attribute, as m_fs_exists is then set.
        if (Mode() == EX_HEADER && partition.Has(FILE_SYSTEM) && !m_fs_exists) {
            m_num_code_partitions = i;
            m_fs_exists = true;
        }
        Trace("m_dwPartitionMaxblocks[%d] = %4X, MFlash = %X\n", i, partition.max_blocks,
              partition.Has(Partition::ENFB));
    }

    m_header_blocks = m_partitions[0].start;
    m_num_fs_partitions = count - m_num_code_partitions;
    Trace("max_partitions = %d, m_num_code_partitions = %d, m_num_fs_partitions = %d\n", count,
          m_num_code_partitions, m_num_fs_partitions);
}

void WctScheme::CheckLayout()
{
    // Partition 0 is checked apart from the loop, since mode 1 may have no code partitions, yet
    // m_header_blocks comes from partition 0 in that case too.
    Require(m_partitions[0].IsUsed(), EXCEEDS_DEVICE);
    CheckFitsDevice(m_partitions[0]);
    for (const Partition& partition : CodePartitions())
        CheckFitsDevice(partition);
    if (Mode() == EX_HEADER) {
        for (uint32_t i = 0; i + 1 < m_num_code_partitions; ++i)
            CheckEarlierImage(i);
    }

    // The walk through the map table starts from partition 0's last block.
    Require(!IsFdm5() || m_partitions[0].size != 0, "Image Error: Partition 0 is empty.");
    if (m_fs_exists)
        IsFdm5() ? CheckFSData() : CheckRegions();
}

void WctScheme::ReadPatternPage()
{
    // The pattern page is the one right before the map table, and without this check the
    // subtraction would wrap. An offset of 8448 with pages of 2112 bytes gives 6336.
    Require(m_MapTableOffset >= PageBytes(), "Image Error: No pattern page before the map table.");
    const uint32_t offset = m_MapTableOffset - PageBytes();
    m_pattern_data = Allocate<uint8_t>(PageBytes());
    ReadImage(offset, m_pattern_data);
    Trace("Make m_pattern_data : %4X\n", offset);
}

void WctScheme::SelectPatternBlocks()
{
    for (uint32_t region = 0; region < m_region_num; ++region) {
        Select(PatternBlock(region));
        Trace("pattern block %d programmed\n", PatternBlock(region));
    }
    CommitSelection();
    // The region count, used as a region number, gives the place where one more pattern block
    // would be. From there to the device's end nothing is programmed.
    DeselectBetween(PatternBlock(m_region_num), m_dev_blocks);
    CommitSelection();
}

// A partition's first block may get generated pages even where the image is blank.
void WctScheme::SelectCodeBlocks()
{
    const auto code = CodePartitions();
    for (auto partition = code.begin(); partition != code.end();) {
        const auto next = std::ranges::find_if(partition + 1, code.end(), &Partition::IsUsed);
        // With a partition at 4 of size 3 and the next used one at 10, block 4 is selected and the
        // gap from 7 up to 10 leaves the job. Unused partitions in between are passed over. Behind
        // the last partition the gap runs to the file system's start.
        const uint32_t next_start = next != code.end() ? next->start : m_FS_Start_L;
        Select(partition->start);
        Trace("m_dwPartitionStartBlock %d programmed\n", partition->start);
        DeselectBetween(partition->End(), next_start);
        Trace("part_end = %d ~ next_st = %d does not programmed\n", partition->End(), next_start);
        CommitSelection();
        partition = next;
    }
}

bool WctScheme::BadBlocksReadNotify()
{
    Trace("BBMgr_MTK_WCT: BadBlocksReadNotify\n");
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    if (m_fs_exists && Mode() != EX_HEADER)
        CheckFileSystemLimit();
    if (NoSocketLeft())
        return true;

    IsFdm5() ? FMD5MapBlocks() : FMD4MapBlocks();
    if (Mode() == EX_HEADER) {
        // This follows the mapping, for MakeExHeaderPage writes mapped positions. The header is
        // read afresh for each socket, so the numbers of one socket do not reach another's copy.
        for (const uint32_t socket : SOCKETS) {
            GetExtBlkData(ExHeader(socket));
            MakeExHeaderPage(ExHeader(socket), socket);
        }
    }
    return CheckMaps();
}

void WctScheme::FMD4MapBlocks()
{
    Trace("BBMgr_MTK_WCT: FMD4MapBlocks\n");
    for (const uint32_t socket : SOCKETS) {
        StartMapping(socket);
        if (Mode() != NO_CONTROL_BLOCK)
            MapFdm4Code(socket);
        if (!m_fs_exists)
            continue;

        // Code that ends on the file system's first block passes, for that block may be padding.
        if (m_last_code_block && *m_last_code_block > m_FS_Start_P) {
            FailFileSystemStart(socket, *m_last_code_block);
        } else if (Mode() == EX_HEADER) {
            FailSocket(socket, "Format 3 does not use FMD4x \n");
        } else {
            Trace("m_FS_Start_L  = %d, m_logical_blk_num = %d, m_FS_Start_P  = %d\n", m_FS_Start_L,
                  m_logical_blk_num, m_FS_Start_P);
            MapRegions(socket, uint64_t{m_MapTableOffset} + WORD_BYTES);
        }
    }
}

void WctScheme::MapFdm4Code(uint32_t socket)
{
    const uint32_t count = m_num_code_partitions;
    // Code before the first partition with a budget is mapped by MapCode, and PlaceByBudget takes
    // over from there. Without such a partition MapCode goes on to m_FS_Start_L.
    const uint32_t budgeted = FirstWithBudget(PartitionRoles().budgeted, count);
    const uint32_t end = budgeted < count ? m_partitions[budgeted].start : m_FS_Start_L;

    const Partition& after_gap = m_partitions[PARTITION_AFTER_GAP];
    if (Mode() == EX_HEADER && PARTITION_AFTER_GAP < count + m_num_fs_partitions &&
        after_gap.IsUsed()) {
        // The maximum keeps gap - m_header_blocks from wrapping when the partition starts inside
        // the header. With 1 header block and the gap at 21, the count passed to SkipBadBlocks is
        // 20 + GAP_BLOCKS, and its result is where the second run starts.
        const uint32_t gap = std::max(after_gap.start, m_header_blocks);
        MapCode(socket, m_header_blocks, gap);
        MapCode(socket, gap, end, SkipBadBlocks(socket, gap - m_header_blocks + GAP_BLOCKS, 0));
    } else {
        MapCode(socket, m_header_blocks, end);
    }
    PlaceByBudget(socket, budgeted, count);
}

void WctScheme::FailFileSystemStart(uint32_t socket, uint32_t block)
{
    FailSocket(socket, Text("FS Image start after %d, on DUT%d, currently %d \n", m_FS_Start_P,
                            Shown(socket), block));
}

void WctScheme::TraceUnmapped(uint32_t block, uint32_t socket) const
{
    // The text names no socket, so it is traced for socket 0 and not repeated for the others.
    if (socket == 0)
        Trace("unused %d blk has called\n", block);
}

void WctScheme::TraceRegion(uint32_t region, int32_t capacity, uint32_t start) const
{
    Trace("logical_blk_Offset[%d] = %d\n", region, capacity);
    Trace("region_start[%d] = %d\n", region, start);
}

void WctScheme::TracePatternBlock(PatternFor kind, uint32_t region, uint32_t phys) const
{
    const uint32_t block = PatternBlock(region);
    if (kind == PatternFor::GAP)
        Trace("No DATA Make Pattern blk for region%d : %d ==> %d\n", region, block, phys);
    else if (kind == PatternFor::DATA)
        Trace("Make Pattern blk for region%d : %d ==> %d\n", region, block, phys);
    else
        Trace("LAST Make Pattern blk for region%d : %d ==> %d\n", region, block, phys);
}
