#include "module/schemes/skip/SgBbtScheme.h"

#include "module/bbm/MtdBbtPage.h"
#include "module/ecc/HammingCodes.h"

namespace {

constexpr uint32_t PARTITIONS = 16;

constexpr uint32_t HEADER_PAGE = 0;
constexpr uint32_t BITMAP_PAGE = 1;
constexpr uint32_t COPY_NUMBER_AT = 8;
constexpr uint32_t SIZE_AT = 12;
constexpr uint32_t BAD_COUNT_AT = 16;

constexpr uint32_t CODED_CHUNKS = 8;
constexpr uint32_t CODE_BYTES = 2;

} // namespace

SgBbtScheme::SgBbtScheme(const BB_SCHEME_PARAMS& params)
    : BBMgr_Skip(params, LAST_SECTOR_MARK_OFFSET)
{
    Require(m_mainarea_sz_words == LARGE_PAGE_WORDS, GEOMETRY_NOT_SUPPORTED);
}

void SgBbtScheme::ReadEccSetting()
{
    const uint32_t setting = RequiredSetting("Hardware ECC");
    Log("ECC config for BBT %d \n", setting);
    m_hardware_ecc = setting != 0;
}

void SgBbtScheme::RequireBitmapFits() const
{
    if (BbtBitmap::BytesFor(m_dev_blocks) <= MainBytes())
        return;
    const Text text(
        "Current only support BBT 1 page,Device block is %d, page main area size is %d\n",
        m_dev_blocks, MainBytes());
    Log("%s", text.c_str());
    Raise(ALG_ERROR_SETUP, text);
}

void SgBbtScheme::SetUpTables()
{
    Select(m_dev_blocks - COPIES, COPIES);
    CommitSelection();
    m_table_pages = WorkSpace(MAX_SOCKET_NUM * COPIES * PAGES_PER_COPY * PageBytes());
}

bool SgBbtScheme::BadBlocksReadNotify()
{
    if (BBMgr_Skip::BadBlocksReadNotify())
        return true;
    for (const uint32_t socket : SOCKETS) {
        MapData(socket);
        uint32_t phys = m_dev_blocks;
        for (uint32_t copy = 0; copy < COPIES; ++copy) {
            phys = GoodBlockBelow(socket, phys);
            m_dwBlockMap.Set(socket, BlockOfCopy(copy), phys);
            BuildCopy(socket, copy);
        }
    }
    CheckOwnBlocks();
    return false;
}

void SgBbtScheme::BuildCopy(uint32_t socket, uint32_t copy) const
{
    const Bytes header = TablePage(socket, copy, HEADER_PAGE);
    FillBytes(header);
    FillBytes(header.first(m_format.zeroed_bytes), 0);
    PutText(header, 0, SIGNATURE);
    PutLe32(header, COPY_NUMBER_AT, copy);
    PutLe32(header, SIZE_AT, m_format.size_field);
    PutLe32(header, BAD_COUNT_AT, m_bb_listed[socket]);
    Protect(header);

    const Bytes bitmap = TablePage(socket, copy, BITMAP_PAGE);
    FillBytes(bitmap);
    BbtBitmap().MarkAll(bitmap, BadBlocks(socket));
    Protect(bitmap);
}

void SgBbtScheme::Protect(Bytes page) const
{
    if (m_hardware_ecc)
        return;
    for (uint32_t chunk = 0; chunk < CODED_CHUNKS; ++chunk)
        PutLe16(page, MainBytes() + chunk * CODE_BYTES,
                ecc::NAND_m_Ecc1Calculate(&page[chunk * MainBytes() / CODED_CHUNKS]));
}

Bytes SgBbtScheme::TablePage(uint32_t socket, uint32_t copy, uint32_t page) const
{
    const uint32_t index = (socket * COPIES + copy) * PAGES_PER_COPY + page;
    return Slice(m_table_pages, index * PageBytes(), PageBytes());
}

void SgBbtScheme::BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM])
{
    m_dwBlockMap.Translate(block, phys);
}

void SgBbtScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                              uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    const uint32_t copy = m_dev_blocks - 1 - block;
    if (copy >= COPIES || page >= m_format.pages_written)
        return BBMgr_Skip::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SET;
    for (const uint32_t socket : SOCKETS)
        data[socket] = TablePage(socket, copy, page % PAGES_PER_COPY).data();
}

void SgBbtPartitionScheme::ReadPartitions(PartitionRules::UNUSED_E unused)
{
    constexpr PartitionNames NAMES;
    constexpr const char* BAD_START = "Partition Start Address is invalid value.";

    m_partitions = PartitionTable(*this, PARTITIONS);
    for (uint32_t number = 1; Partition & partition : m_partitions) {
        partition.start = RequiredSetting(Text(NAMES.start, number));
        partition.end = RequiredSetting(Text(NAMES.end, number));
        partition.length = RequiredSetting(Text(NAMES.length, number));
        RequiredSetting(Text("QMP Partition %d Attribute", number++));
        Require(partition.end == Partition::UNUSED || partition.end <= m_dev_blocks,
                PartitionTable::END_PAST_DEVICE);

        // An End just past the device is let through here, and stops the job after the scan.
        if (partition.IsUsed() && partition.end == m_dev_blocks) {
            m_ends_past_device = true;
            --partition.end;
        }
    }
    m_partitions.Check({.unused = unused,
                        .bad_start = BAD_START,
                        .bad_length = "Partition Length is invalid value.",
                        .overlap = BAD_START});
}

void SgBbtPartitionScheme::MapData(uint32_t socket)
{
    Assert(!m_ends_past_device, "assert failed: endPart<m_dev_blocks");
    m_partitions.MapAll(m_dwBlockMap, socket, PartitionTable::SHORTAGE_ON_DUT);
}
