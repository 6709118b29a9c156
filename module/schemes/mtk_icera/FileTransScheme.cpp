// Settings, selection, mapping and the choice of pages for the file-translation schemes.
#include "module/schemes/mtk_icera/FileTransScheme.h"

#include "platform/console.h"

namespace {

constexpr uint32_t FILE_SYSTEM = 0; // as a CodeFlag
constexpr uint32_t LIST_ENTRY_BYTES = 8;
constexpr uint32_t PATTERN_SECTORS = 2;

} // namespace

void FileTransScheme::Initialize()
{
    BadBlockMgr::Initialize();

    // These targets count the page in bus words: 2048 bytes on a 16-bit bus are no large page.
    m_spare.large_page = m_mainarea_sz_words == LARGE_PAGE_WORDS;
    m_spare.pattern_sectors = PATTERN_SECTORS;

    ReadPartitions();
    ReadLayoutSettings();
    for (uint32_t i = 0; i < m_Codepart_num; ++i)
        CheckFitsDevice(m_partitions[i]);
    if (m_fs_exists)
        CheckRegions();

    AllocateMaps();
    if (m_fs_exists)
        SelectBlocks();
}

void FileTransScheme::ReadPartitions()
{
    m_FS_Start_L = m_dev_blocks;
    bool fs_found = false;
    for (uint32_t i = 0; i < MAX_PARTITIONS; ++i) {
        Partition& partition = m_partitions[i];
        partition.start = RequiredSetting(Text("MTK Partition %d Start", i + 1));
        partition.size = RequiredSetting(Text("MTK Partition %d Size", i + 1));
        m_part_codeflag[i] = RequiredSetting(Text("MTK Partition %d CodeFlag", i + 1));
        ReadOwnSettings(i + 1, partition);
        CheckStart(partition);
        if (m_part_codeflag[i] == FILE_SYSTEM && !fs_found) {
            fs_found = true;
            TakeAsFileSystem(i);
        }
    }
}

void FileTransScheme::TakeAsFileSystem(uint32_t index)
{
    if (const Partition& partition = m_partitions[index]; partition.IsUsed()) {
        m_fs_exists = true;
        m_FS_Start_L = m_FS_Start_P = partition.start;
        m_region_num = partition.size / REGION_BLOCKS;
        m_logical_blk_num = partition.max_blocks;
        m_Codepart_num = index;
    }
    Trace("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", m_region_num,
          m_logical_blk_num, m_Codepart_num);
}

// Blocks with generated pages are programmed even where the image is blank.
void FileTransScheme::SelectBlocks()
{
    uint32_t code_end = 0;
    for (const Partition& partition : std::span(m_partitions, m_Codepart_num)) {
        if (partition.IsUsed()) {
            Select(partition.start);
            code_end = partition.End();
        }
    }
    Select(PatternBlock(0), m_region_num);

    Trace("nBlk = %d, m_FS_Start = %d\n", code_end, m_FS_Start_L);
    DeselectBetween(code_end, m_FS_Start_L);
    Trace("nBlk = %d, m_dev_blocks = %d\n", PatternBlock(m_region_num), m_dev_blocks);
    DeselectBetween(PatternBlock(m_region_num), m_dev_blocks);
    CommitSelection();
}

bool FileTransScheme::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    if (m_fs_exists)
        CheckFileSystemLimit();
    if (NoSocketLeft())
        return true;

    MapBlocks();
    return CheckMaps();
}

void FileTransScheme::MapBlocks()
{
    for (const uint32_t socket : SOCKETS) {
        StartMapping(socket);
        MapCodeArea(socket);
        if (m_fs_exists)
            MapRegions(socket, ImageOffset(PatternBlock(m_region_num)));
    }
}

void FileTransScheme::GeneratePage(const PageRequest& request)
{
    if (request.block == 0 && request.page == 0) {
        GenerateControlPage(request, [&](Bytes main, uint32_t socket) {
            PutBootBlocks(main, socket, 0, m_partitions[0].size);
        });
    } else if (request.block >= m_FS_Start_L) {
        GeneratePatternPage(request);
    } else if (request.block != m_partitions[CONTROL_PARTITION].start ||
               !GenerateControlBlockPage(request)) {
        GenerateBlockTablePage(request);
    }
}

bool FileTransScheme::GenerateControlBlockPage(const PageRequest& request)
{
    if (request.page != PagesPerBlock() - 1)
        return false;
    MakeListPage(request, CONTROL_PARTITION);
    return true;
}

// Without a file system no partition counts as code, and the count wraps.
void FileTransScheme::MakeListPage(const PageRequest& request, uint32_t first_partition)
{
    GenerateControlPage(request, [&](Bytes main, uint32_t socket) {
        for (uint32_t entry = 0; entry < LIST_ENTRIES; ++entry) {
            const uint32_t i = first_partition + entry;
            PutListEntry(main, LIST_AT + entry * LIST_ENTRY_BYTES,
                         i < m_Codepart_num ? FirstPosition(socket, m_partitions[i]) : 0,
                         m_partitions[i]);
        }
        PutListCount(main, m_Codepart_num - first_partition);
    });
}

// On a 16-bit bus the entries fill half of each page.
void FileTransScheme::GenerateBlockTablePage(const PageRequest& request)
{
    for (uint32_t i = 0; i < m_Codepart_num; ++i) {
        const Partition& partition = m_partitions[i];
        if (partition.start == request.block && partition.Has(Partition::ENFB) &&
            m_part_codeflag[i] == CODE) {
            MakeBlockTablePage(request, partition, request.page, m_mainarea_sz_words / WORD_BYTES);
            return;
        }
    }
}

void FileTransScheme::GeneratePatternPage(const PageRequest& request)
{
    const std::optional<uint32_t> region = PatternRegion(request);
    if (!region)
        return;
    for (const uint32_t socket : SOCKETS) {
        Trace("m_BadBlksInRegion[%d][%d] = %d (%d)\n", socket, *region,
              BadBlocksInRegion(socket, *region), PatternValue(socket, *region));
    }
    MakePatternPage(request, *region);
}

void FileTransScheme::TraceUnmapped(uint32_t block, uint32_t socket) const
{
    dbgprintf("unused %d blk in %d has called\n", block, socket);
}

void FileTransScheme::TracePatternBlock(PatternFor, uint32_t region, uint32_t phys) const
{
    Trace("Make Pattern blk %d ==> %d\n", PatternBlock(region), phys);
}
