// The core of the two WCT schemes: a MediaTek image with an FDM 4.x or an FDM 5.0 file system.
//
// Image blocks before partition 0 describe the image and are never programmed; partition 0, the
// boot loader, goes to block 0 on. With FDM 4.x the rest is placed as FdmScheme.h says. With
// FDM 5.0 the image's map table lists the device blocks that code may take, control pages name a
// block by its index in that table, and the file system is a chain of Fdm5Region.
//
// Settings; an absent one is 0:
//     "FMD Version"       0x500: FDM 5.0; else FDM 4.x
//     "ECC Version"       of the spare layout
//     "Feature set"       its two low bits are the FeatureMode
//     "Map Table Offset"  of the count of the file system's image blocks. The FDM 4.x position
//                         table or the FDM 5.0 map table follows; the pattern page precedes it
//     "Max Partitions"    1 to 16, and for n from 0: "MTK Partition n Start", "... Size",
//                         "... Attribute", "... Max Blks"
//     in mode 1           "Ex-Header Block" (two 16-bit block numbers), "Ex-Header Addr"
//     in the other modes  "FielSystem Start Block" (0xFFFFFFFF: none), "FielSystem Start Physical
//                         Block", "FileSystem Physical number of Blocks"
//
// Besides the pages of FdmScheme.h, whose list entries are 16 bytes apart here, mode 1 has:
//     ex-header       128 bytes in each of two blocks
//                     32 + 8k  the first ten blocks of partition 1
//                     108      its last block
//     boot page       at 24 of each record: the image's word XOR all words of the ex-header
//     mapping table   2j                   for a replaced data block j, its place in its group
//                     size - 16 + 2 group  the group's next free place
#pragma once

#include "module/schemes/mtk_icera/Fdm5Region.h"
#include "module/schemes/mtk_icera/FdmScheme.h"

class WctScheme : public FdmScheme {
public:
    void Initialize() override;
    bool BadBlocksReadNotify() override;

protected:
    // Attribute bits, after Partition's own.
    static constexpr uint32_t FILE_SYSTEM = 0x04;  // mode 1: this one and all later ones
    static constexpr uint32_t LISTED_FIRST = 0x08; // also in the list page's first entry
    static constexpr uint32_t U_IMAGE = 0x10;
    static constexpr uint32_t TABLE_FROM_PAGE_1 = 0x20; // mode 1

    static constexpr uint32_t EX_HEADER_BYTES = 128;
    static constexpr const char* U_IMAGE_NOT_LAST = "U-Image is not the last code image";

    // The rules for mode 1 in which the two schemes differ.
    struct Variant {
        bool traces = false;
        bool all_code_without_fs = false; // else no partition is code then
        uint32_t last_image_bit = 0;      // takes the last code partition out of the lists
        uint32_t block_table_bits = 0;
    };

    // What a page has of the ex-header.
    struct ExHeaderPiece {
        uint32_t in_page = 0;
        uint32_t in_header = 0;
        uint32_t size = 0;
    };

    WctScheme(const BB_SCHEME_PARAMS& params, const Variant& variant)
        : FdmScheme(params, {.traces = variant.traces, .swaps_words = true}), m_variant(variant)
    {}

    // Mode 1, for each code partition but the last.
    virtual void CheckEarlierImage(uint32_t index) = 0;
    // FDM 5.0, for each code partition but the first.
    virtual void CodePartitionMapped(uint32_t /*socket*/, const Partition& /*partition*/) {}
    virtual void NameImages(SpacePage& space) const = 0;
    // For the pages that have a piece, and for the one after a header that ends with its page.
    virtual void GenerateExHeaderPage(const PageRequest& request, ExHeaderPiece piece) = 0;

    // The last code partition, if it has the attribute.
    const Partition* LastCodeWith(uint32_t bits) const;
    void MakeExHeaderPage(Bytes header, uint32_t socket) const;
    Bytes ExHeader(uint32_t socket) const;

    BlockMap m_dwMapTableIndex;
    int32_t m_uImageIdx = -1; // a U-image before the last code partition; it is not listed

private:
    enum FeatureMode : uint32_t {
        NO_CONTROL_BLOCK = 0,
        EX_HEADER = 1, // partition 2 has the super block; the file system is partitions
        FOTA = 2,      // partition 1 has the super block
        LIST_ONLY = 3, // partition 1 has a list page
    };

    // In mode 1 and with FDM 5.0, the target keeps five blocks free before this partition.
    static constexpr uint32_t PARTITION_AFTER_GAP = 3;
    static constexpr uint32_t GAP_BLOCKS = 5;
    static constexpr uint32_t MAP_BLOCKS = 1; // of an FDM 5.0 region

    // The partition with the control block, and the first that may have each role.
    struct Roles {
        uint32_t control = 0;
        uint32_t listed = 0;   // in the list page
        uint32_t spaced = 0;   // in the space page
        uint32_t budgeted = 0; // starts the placing by budget, with FDM 4.x
        uint32_t tabled = 0;   // has a block table
    };

    struct MappingTable {
        uint32_t log_blk_num = 0;
        uint32_t mapping_table_size = 0;
    };

    struct RemapRecord {
        uint32_t region = 0;
        uint32_t data_index = 0;
        uint32_t group = 0;
        uint32_t spare_index = 0;
    };

    // Where the walk through one socket's FDM 5.0 regions is.
    struct RegionWalk {
        uint32_t socket = 0;
        uint32_t index = 0;
        Fdm5Region region;
    };

    bool IsFdm5() const;
    FeatureMode Mode() const;
    std::span<const Partition> CodePartitions() const
    {
        return {m_partitions, m_num_code_partitions};
    }

    // --- WctScheme.cpp ---
    void ReadFormatSettings();
    void ReadExHeaderSettings();
    void ReadFileSystemSettings();
    void ReadPartitions();
    void CheckLayout();
    void ReadPatternPage();
    void SelectBlocks();
    void SelectPatternBlocks();
    void SelectCodeBlocks();
    void FMD4MapBlocks();
    void MapFdm4Code(uint32_t socket);
    void FailFileSystemStart(uint32_t socket, uint32_t block);
    void TraceUnmapped(uint32_t block, uint32_t socket) const override;
    void TraceRegion(uint32_t region, int32_t capacity, uint32_t start) const override;
    void TracePatternBlock(PatternFor kind, uint32_t region, uint32_t phys) const override;

    // --- WctFdm5.cpp ---
    std::span<const Partition> Disks() const;
    template <typename Visit>
    void ForEachRegion(const Partition& disk, Visit visit) const;
    Fdm5Region ReadRegion(uint32_t block) const;
    Fdm5Entry ReadEntry(const Fdm5Region& region, uint32_t index) const;
    void CheckFSData();
    void MakeFSData();
    void TraceDisks() const;
    void TraceDisk(const Partition& disk) const;
    void TraceMappingTables() const;
    void FMD5MapBlocks();
    uint32_t GetBlkDataInFile(uint64_t index) const;
    std::optional<uint32_t> FindInMapTable(uint32_t phys) const;
    bool MapFdm5Code(uint32_t socket);
    bool MapThroughTable(uint32_t socket, const Partition& partition, uint64_t& index);
    void MapFdm5FileSystem(uint32_t socket);
    bool MapRegion(const RegionWalk& walk);
    std::optional<uint32_t> PlaceDataBlock(const RegionWalk& walk, uint32_t data_index);
    bool PlaceMappingBlock(const RegionWalk& walk);
    std::span<RemapRecord> RemapRoom(uint32_t socket) const;
    std::span<const RemapRecord> RemapRecords(uint32_t socket) const;

    // --- WctPages.cpp ---
    void GeneratePage(const PageRequest& request) override;
    uint32_t Position(uint32_t socket, uint32_t block) const override;
    Roles PartitionRoles() const;
    void MakeBootPage(const PageRequest& request);
    bool GenerateControlBlockPage(const PageRequest& request);
    void GenerateBlockTablePage(const PageRequest& request);
    Listing ListedFrom(uint32_t first) const;
    void MakeListPage(const PageRequest& request);
    std::optional<ExHeaderPiece> ExHeaderPieceOn(uint32_t page) const;
    void GetExtBlkData(Bytes header) const;
    void GenerateFileSystemPage(const PageRequest& request);
    void GenerateMappingTablePage(const PageRequest& request);
    bool FitsMappingTable(const RemapRecord& record) const;
    void MakeMappingTablePage(Bytes main, uint32_t socket, uint32_t page, uint32_t region) const;

    Variant m_variant;
    uint32_t m_FMDVersion = 0;
    uint32_t m_Feature = 0;
    uint32_t m_MapTableOffset = 0;
    uint32_t m_num_code_partitions = 0;
    uint32_t m_num_fs_partitions = 0;
    uint32_t m_header_blocks = 0;
    uint32_t m_ex_header0 = 0;
    uint32_t m_ex_header1 = 0;
    uint32_t m_ex_addr = 0; // in main-area bytes of its block
    Partition m_fs_area;    // outside mode 1

    FirmwareBuffer<uint8_t> m_pattern_data;
    FirmwareBuffer<uint8_t> m_ex_header_buf;
    FirmwareBuffer<MappingTable> m_logical_remap_blk; // by region
    FirmwareBuffer<uint32_t> m_next_reserve;          // by group, in the region being mapped
    FirmwareBuffer<RemapRecord> m_dwReMapIndex;       // m_blk_bad_max for each socket
    uint32_t m_remap_count[MAX_SOCKET_NUM] = {};
};
