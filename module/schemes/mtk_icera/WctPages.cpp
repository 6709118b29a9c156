// Which pages the WCT schemes generate, and those that are their own. WctScheme.h has the layouts.
#include "module/schemes/mtk_icera/WctScheme.h"

#include <algorithm>

namespace {

constexpr size_t BOOT_CHECKSUM_AT = 24;

constexpr size_t LIST_ENTRY_BYTES = 16;
constexpr size_t LIST_COUNT_AT = 160;

constexpr uint32_t EX_BLOCKS = 10;
constexpr size_t EX_BLOCKS_AT = 32;
constexpr size_t EX_BLOCK_BYTES = 8;
// The ten 8-byte entries span bytes 32 to 111, with the block number in the first half of an
// entry. The last entry's number ends at byte 107, so this word lies in that entry's second half
// and overwrites no number.
constexpr size_t EX_LAST_BLOCK_AT = 108;

constexpr uint32_t MAPPING_ENTRY_BYTES = 2;
constexpr uint32_t GROUP_CURSOR_BYTES = 16; // they end a mapping table

// The size must be a multiple of 4, since GetLe32 takes a whole word at each step.
uint32_t XorOfWords(ConstBytes bytes)
{
    uint32_t result = 0;
    for (size_t at = 0; at < bytes.size(); at += sizeof(result))
        result ^= GetLe32(bytes, at);
    return result;
}

} // namespace

// FDM 5.0 names a code block by its map table index, FDM 4.x by its physical block. Both maps are
// filled per socket by the mapping, so a page that uses them cannot be made earlier.
uint32_t WctScheme::Position(uint32_t socket, uint32_t block) const
{
    return (IsFdm5() ? m_dwMapTableIndex : m_blk_map).Get(socket, block);
}

WctScheme::Roles WctScheme::PartitionRoles() const
{
    switch (Mode()) {
    case EX_HEADER:
        return {.control = 2, .listed = 2, .spaced = 3, .budgeted = 4, .tabled = 4};
    case FOTA:
        return {.control = 1, .listed = 2, .spaced = 2, .budgeted = 2, .tabled = 3};
    default:
        // MAX_PARTITIONS lies past the last possible partition index, so no partition is placed by
        // budget here. The role for the space page is left unset, because the modes that come here
        // write no such page.
        return {.control = 1, .listed = 1, .budgeted = MAX_PARTITIONS, .tabled = 2};
    }
}

// The order of the tests decides where a block fits several. The boot page goes first, then the
// file system. In mode 1 an ex-header block gets no other generated page, even where the page
// holds no piece of the header. A block table is tried once GenerateControlBlockPage has returned
// false.
void WctScheme::GeneratePage(const PageRequest& request)
{
    if (request.block == m_header_blocks && request.page == 0) {
        MakeBootPage(request);
    } else if (request.block >= m_FS_Start_L) {
        GenerateFileSystemPage(request);
    } else if (Mode() == EX_HEADER &&
               (request.block == m_ex_header0 || request.block == m_ex_header1)) {
        if (const std::optional<ExHeaderPiece> piece = ExHeaderPieceOn(request.page))
            GenerateExHeaderPage(request, *piece);
    } else if (Mode() != NO_CONTROL_BLOCK && !GenerateControlBlockPage(request)) {
        GenerateBlockTablePage(request);
    }
}

void WctScheme::MakeBootPage(const PageRequest& request)
{
    Trace("blk == 0 &&  page_num == 0\n");
    GenerateControlPage(request, [&](Bytes main, uint32_t socket) {
        PutBootBlocks(main, socket, m_header_blocks, m_partitions[1].start);
        if (Mode() != EX_HEADER)
            return;
        // The header differs by socket, so its XOR is folded into the checksum word of each record
        // after PutBootBlocks has run. A word of 0x0F and a header XOR of 0x3C give 0x33. The
        // header must be complete by then; BadBlocksReadNotify fills it after the mapping.
        const uint32_t checksum = XorOfWords(ExHeader(socket));
        for (uint32_t record = 0; record < BOOT_RECORDS; ++record) {
            const size_t at = record * BOOT_RECORD_BYTES + BOOT_CHECKSUM_AT;
            PutLe32(main, at, GetLe32(main, at) ^ checksum);
        }
    });
}

bool WctScheme::GenerateControlBlockPage(const PageRequest& request)
{
    if (request.block != m_partitions[PartitionRoles().control].start)
        return false;

    const bool super_block = Mode() != LIST_ONLY;
    // LIST_ONLY has its list on the block's last page, and neither a header page nor a space page.
    if (request.page == (super_block ? LIST_PAGE : PagesPerBlock() - 1)) {
        MakeListPage(request);
    } else if (super_block && request.page == HEADER_PAGE) {
        MakeListHeaderPage(request);
    } else if (super_block && request.page == SPACE_PAGE) {
        SpacePage space{ListedFrom(PartitionRoles().spaced)};
        NameImages(space);
        MakeSpacePage(request, space);
    } else {
        return false;
    }
    return true;
}

FdmScheme::Listing WctScheme::ListedFrom(uint32_t first) const
{
    Listing listing = {.first = first, .limit = m_num_code_partitions};
    // With 8 code partitions, first = 2 and the variant's bit on the last one, limit is 7 and
    // count 5, or 4 when m_uImageIdx names a partition to leave out.
    if (Mode() == EX_HEADER && LastCodeWith(m_variant.last_image_bit) != nullptr)
        --listing.limit;
    listing.count = listing.limit - first;
    if (m_uImageIdx > 0) {
        listing.left_out = &m_partitions[m_uImageIdx];
        --listing.count;
    }
    return listing;
}

void WctScheme::MakeListPage(const PageRequest& request)
{
    const Listing listing = ListedFrom(PartitionRoles().listed);
    GenerateControlPage(request, [&](Bytes main, uint32_t socket) {
        // The partition left out has its entry skipped, while entries at or past the limit are
        // written with position 0. A LISTED_FIRST partition also puts its position into entry 0.
        // That entry is written in the first pass, so the later write stands.
        for (uint32_t entry = 0; entry < LIST_ENTRIES; ++entry) {
            const Partition& partition = m_partitions[listing.first + entry];
            if (&partition == listing.left_out)
                continue;
            // In mode 1 the first entry would be the super block's own, and is kept for another.
            const bool has_block = listing.first + entry < listing.limit && partition.IsUsed() &&
                                   (Mode() != EX_HEADER || entry != 0);
            const uint32_t position = has_block ? Position(socket, partition.start) : 0;
            PutListEntry(main, LIST_AT + entry * LIST_ENTRY_BYTES, position, partition);
            if (has_block && partition.Has(LISTED_FIRST))
                PutLe32(main, LIST_AT, position);
        }
        PutLe32(main, LIST_COUNT_AT, listing.count);
    });
}

// Of several partitions that start at one block, the last decides.
void WctScheme::GenerateBlockTablePage(const PageRequest& request)
{
    const bool mode_1 = Mode() == EX_HEADER;
    const uint32_t bits = mode_1 ? m_variant.block_table_bits : Partition::ENFB;
    for (uint32_t i = PartitionRoles().tabled; i < m_num_code_partitions; ++i) {
        const Partition& partition = m_partitions[i];
        if (partition.start != request.block || !partition.Has(bits))
            continue;
        // Where the table starts on page 1, that page gets table page 0, and page 0 gets no table.
        const uint32_t first_page = mode_1 && partition.Has(TABLE_FROM_PAGE_1) ? 1 : 0;
        if (request.page >= first_page)
            MakeBlockTablePage(request, partition, request.page - first_page,
                               MainBytes() / WORD_BYTES);
    }
}

Bytes WctScheme::ExHeader(uint32_t socket) const
{
    return Slice(m_ex_header_buf, socket * EX_HEADER_BYTES, EX_HEADER_BYTES);
}

std::optional<WctScheme::ExHeaderPiece> WctScheme::ExHeaderPieceOn(uint32_t page) const
{
    const uint32_t in_page = m_ex_addr % MainBytes();
    // With 2048 main bytes and m_ex_addr 2000, 48 bytes of the header lie on page 0 and the rest
    // at the start of page 1. A header that ends exactly at a page's end gives the next page a
    // piece of size 0.
    const uint32_t first_size = std::min(EX_HEADER_BYTES, MainBytes() - in_page);
    if (page == m_ex_addr / MainBytes())
        return ExHeaderPiece{.in_page = in_page, .size = first_size};
    if (page == (m_ex_addr + EX_HEADER_BYTES) / MainBytes())
        return ExHeaderPiece{.in_header = first_size, .size = EX_HEADER_BYTES - first_size};
    return std::nullopt;
}

void WctScheme::GetExtBlkData(Bytes header) const
{
    const uint32_t first_page = m_ex_addr / MainBytes();
    for (const uint32_t page : {first_page, first_page + 1}) {
        if (const std::optional<ExHeaderPiece> piece = ExHeaderPieceOn(page)) {
            ReadImage(ImageOffset(m_ex_header0, page) + piece->in_page,
                      Slice(header, piece->in_header, piece->size));
        }
    }
    // The swap covers the whole header once both pieces are in, and has to precede
    // MakeExHeaderPage, which stores little-endian words.
    SwapBuff(header);
}

void WctScheme::MakeExHeaderPage(Bytes header, uint32_t socket) const
{
    const Partition& loader = m_partitions[1];
    if (!loader.IsUsed())
        return;
    const uint32_t first = m_ex_header0 != 0 ? loader.start : 0;
    const uint32_t last = loader.End() - 1;
    // With first 4 and last 9, six entries are written and the other four keep what the image has.
    for (uint32_t i = 0; i < EX_BLOCKS && first + i <= last; ++i)
        PutLe32(header, EX_BLOCKS_AT + i * EX_BLOCK_BYTES, Position(socket, first + i));
    PutLe32(header, EX_LAST_BLOCK_AT, Position(socket, last));
}

// Outside mode 1, FDM 5.0 gets its mapping tables as the image has them, replacements or not.
void WctScheme::GenerateFileSystemPage(const PageRequest& request)
{
    if (!IsFdm5()) {
        if (const std::optional<uint32_t> region = PatternRegion(request)) {
            MakePatternPage(
                {request.block, request.page, m_pattern_data, request.mode, request.data}, *region);
        }
    } else if (Mode() == EX_HEADER) {
        GenerateMappingTablePage(request);
    }
}

void WctScheme::GenerateMappingTablePage(const PageRequest& request)
{
    for (uint32_t region = 0; region < m_region_num; ++region) {
        const MappingTable& table = m_logical_remap_blk[region];
        if (table.log_blk_num != request.block ||
            request.page * MainBytes() >= table.mapping_table_size)
            continue;
        Trace("block_num = %d page_num = %d is m_logical_remap_blk[%d].log_blk_num\n",
              request.block, request.page, region);
        Generate(request, [&](Bytes main, Bytes spare, uint32_t socket) {
            MakeMappingTablePage(main, socket, request.page, region);
            // This comes last, for it is given the main area and must see the patched entries.
            m_spare.Write(main, spare, true, std::nullopt);
        });
        return;
    }
}

// Both of the record's fields fall into pages that are generated.
bool WctScheme::FitsMappingTable(const RemapRecord& record) const
{
    const uint32_t size = m_logical_remap_blk[record.region].mapping_table_size;
    if (size < GROUP_CURSOR_BYTES)
        return false;
    // With a table of 4096 bytes and 2048 main bytes, the cursors begin at 4080, which is byte
    // 2032 of page 1; the one for group 7 ends at 2048 and just fits. Data index 1024 falls on
    // page 1 and passes, while 2048 would need page 2 and is refused. A size below 16 would wrap
    // this subtraction.
    const uint32_t cursors = size - GROUP_CURSOR_BYTES;
    const uint32_t last_page = std::min((size - 1) / MainBytes(), PagesPerBlock() - 1);
    return record.data_index * MAPPING_ENTRY_BYTES / MainBytes() <= last_page &&
           cursors / MainBytes() <= last_page &&
           cursors % MainBytes() + (record.group + 1) * MAPPING_ENTRY_BYTES <= MainBytes();
}

void WctScheme::MakeMappingTablePage(Bytes main, uint32_t socket, uint32_t page,
                                     uint32_t region) const
{
    const uint32_t cursors = m_logical_remap_blk[region].mapping_table_size - GROUP_CURSOR_BYTES;
    // Records are applied in the order they were made. If data block 5 went to spare 10 and then
    // to 11, the entry at byte 10 of the table ends up as 11 and the group's cursor as 12, one
    // past the last spare tried.
    for (const RemapRecord& record : RemapRecords(socket)) {
        if (record.region != region)
            continue;
        const uint32_t entry = record.data_index * MAPPING_ENTRY_BYTES;
        if (entry / MainBytes() == page)
            PutLe16(main, entry % MainBytes(), record.spare_index);
        if (cursors / MainBytes() == page) {
            const uint32_t at = cursors % MainBytes() + record.group * MAPPING_ENTRY_BYTES;
            PutLe16(main, at, record.spare_index + 1);
            Trace("skt = %d, page_num = %d, remap_data_idx = %d, page_data_p = 0x%X%X\n", socket,
                  page, record.data_index, main[at], main[at + 1]);
        }
    }
}
