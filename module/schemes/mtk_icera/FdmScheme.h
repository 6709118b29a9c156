// What the schemes for MediaTek's boot loader and its flash disk manager (FDM) share.
//
// The image is a code area of up to 16 partitions, then perhaps a file system. Code skips bad
// blocks, and control pages tell the boot loader where it went. An FDM 4.x file system is, in the
// image, its logical blocks and then a pattern block for each region. On the part a region is 256
// blocks: the first good one takes the pattern block, the next ones the logical blocks that the
// image's position table assigns to it.
//
// A generated page is the image's page with these little-endian fields, and a fresh MtkSpare:
//
//     boot page      eight records of 64 bytes; at 50 of each, the boot loader's blocks 1 to 6
//     header page    0    "MTK_FOTA_SUPER_BLOCK_HEADER_V01"; the spare stays the image's
//     space page     4    number of entries
//                    8    ten entries: a partition's first, last and last reserved block
//                    128  first and last block of the U-image, then of the B-image; or 0xFF
//                    144  four more entries
//                    192  zeros
//                    268  the sum of the 67 words before
//     list page      8    ten entries: a partition's first block and its tag; then their number
//     block table    the partition's blocks from its second on, and so the one after its end too
//     pattern page   64 and 320: the region's bad blocks + 12
#pragma once

#include "module/bbm/BBMgr_Qualcomm.h"
#include "module/bbm/BlockMap.h"
#include "module/bbm/SocketPages.h"
#include "module/schemes/mtk_icera/MtkSpare.h"

class FdmScheme : public BBMgr_Qualcomm {
public:
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

protected:
    static constexpr uint32_t MAX_PARTITIONS = 16;
    static constexpr uint32_t REGION_BLOCKS = 256;
    static constexpr uint32_t WORD_BYTES = 4; // of the image's tables and the pages' fields
    static constexpr uint32_t BOOT_RECORDS = 8;
    static constexpr uint32_t BOOT_RECORD_BYTES = 64;
    static constexpr uint32_t LIST_ENTRIES = 10;
    static constexpr uint32_t LIST_AT = 8;
    static constexpr const char* EXCEEDS_DEVICE = "Partition Address exceeds device size.";

    // The pages of a FOTA super block.
    enum : uint32_t { HEADER_PAGE, SPACE_PAGE, LIST_PAGE };

    struct Partition {
        static constexpr uint32_t UNUSED = 0xFFFFFFFF;
        static constexpr uint32_t ENFB = 0x01;
        static constexpr uint32_t RESB = 0x02;

        bool IsUsed() const { return start != UNUSED; }
        bool Has(uint32_t bits) const { return (attribute & bits) != 0; }
        uint32_t End() const { return start + size; }

        uint32_t start = 0;
        uint32_t size = 0;
        uint32_t attribute = 0;
        uint32_t max_blocks = 0; // its budget on the part; 0 for none
    };

    struct Style {
        bool traces = false;      // writes to the debug console
        bool swaps_words = false; // a 16-bit device's image has the bytes of each word exchanged
    };

    FdmScheme(const BB_SCHEME_PARAMS& params, Style style) : BBMgr_Qualcomm(params), m_style(style)
    {}

    [[gnu::format(printf, 2, 3)]] void Trace(const char* format, ...) const;
    void SwapBuff(Bytes bytes) const;
    uint32_t ReadTableWord(uint64_t offset) const;

    // --- Set-up ---

    void CheckStart(const Partition& partition) const;
    void CheckFitsDevice(const Partition& partition) const;
    void CheckRegions();
    void AllocateMaps();
    void DeselectBetween(uint32_t first, uint32_t end) const;
    uint32_t PatternBlock(uint32_t region) const
    {
        return m_FS_Start_L + m_logical_blk_num + region;
    }

    // --- Placing blocks ---

    void CheckFileSystemLimit();
    // Forgets the socket's map.
    void StartMapping(uint32_t socket);
    void MapCode(uint32_t socket, uint32_t first, uint32_t end, uint32_t first_phys = 0);
    // The first partition from `first` and before `end` that has a budget; else `end`.
    uint32_t FirstWithBudget(uint32_t first, uint32_t end) const;
    // Partitions `first` to `end` - 1, each after its predecessor or after that one's budget.
    void PlaceByBudget(uint32_t socket, uint32_t first, uint32_t end);
    void MapRegions(uint32_t socket, uint64_t position_table);
    // The last step of BadBlocksReadNotify, and its answer.
    bool CheckMaps();

    // A region with data, an empty one before the last such, or one after it.
    enum class PatternFor { DATA, GAP, TAIL };
    virtual void TraceUnmapped(uint32_t block, uint32_t socket) const = 0;
    virtual void TraceRegion(uint32_t /*region*/, int32_t /*capacity*/, uint32_t /*start*/) const {}
    virtual void TracePatternBlock(PatternFor kind, uint32_t region, uint32_t phys) const = 0;

    // --- Pages ---

    struct PageRequest {
        uint32_t block;
        uint32_t page;
        ConstBytes source; // the image's page
        DATA_MODE_E& mode;
        uint8_t** data;
    };

    // The partitions that a list page or a space page names.
    struct Listing {
        uint32_t first = 0;
        uint32_t limit = 0; // from this one on the entries are zero
        uint32_t count = 0; // as the page states it
        const Partition* left_out = nullptr;
    };

    struct SpacePage {
        Listing listing;
        const Partition* u_image = nullptr;
        const Partition* b_image = nullptr;
    };

    // Answers the request if the page is a generated one.
    virtual void GeneratePage(const PageRequest& request) = 0;
    // What the control pages say of an image block.
    virtual uint32_t Position(uint32_t socket, uint32_t block) const;

    // Answers with a copy of the source for each socket, after edit(main area, spare, socket).
    template <typename Edit>
    void Generate(const PageRequest& request, Edit edit)
    {
        for (const uint32_t socket : SOCKETS) {
            const Bytes page = m_page_buf.Page(socket);
            PutBytes(page, 0, request.source);
            SwapBuff(page);
            edit(page.first(MainBytes()), page.subspan(MainBytes()), socket);
            SwapBuff(page);
        }
        m_page_buf.HandOut(request.mode, request.data);
    }

    // The same with edit(main area, socket), and then the spare of a control page.
    template <typename Edit>
    void GenerateControlPage(const PageRequest& request, Edit edit)
    {
        Generate(request, [&](Bytes main, Bytes spare, uint32_t socket) {
            edit(main, socket);
            m_spare.Write(main, spare, false, std::nullopt);
        });
    }

    void PutBootBlocks(Bytes main, uint32_t socket, uint32_t first, uint32_t end) const;
    void MakeListHeaderPage(const PageRequest& request);
    void MakeSpacePage(const PageRequest& request, const SpacePage& space);
    uint32_t FirstPosition(uint32_t socket, const Partition& partition) const;
    static void PutListEntry(Bytes main, size_t at, uint32_t position, const Partition& partition);
    // The index-th page of the table, if the table reaches that far.
    void MakeBlockTablePage(const PageRequest& request, const Partition& partition, uint32_t index,
                            uint32_t entries_per_page);
    // The region whose pattern page is asked for.
    std::optional<uint32_t> PatternRegion(const PageRequest& request) const;
    void MakePatternPage(const PageRequest& request, uint32_t region);
    uint32_t PatternValue(uint32_t socket, uint32_t region) const;
    uint32_t BadBlocksInRegion(uint32_t socket, uint32_t region) const;

    Partition m_partitions[MAX_PARTITIONS];
    bool m_fs_exists = false;
    uint32_t m_FS_Start_L = 0; // in the image; the device's size when there is no file system
    uint32_t m_FS_Start_P = 0; // on the part
    uint32_t m_region_num = 0;
    uint32_t m_logical_blk_num = 0;
    MtkSpare m_spare;
    BlockMap m_blk_map;
    std::optional<uint32_t> m_last_code_block; // of the socket that is being mapped

private:
    uint32_t RegionStart(uint32_t region) const { return m_FS_Start_P + region * REGION_BLOCKS; }
    uint32_t BlockAfter(uint32_t socket, const Partition& partition) const;
    void SumCapacities(uint32_t socket);
    void MapPatternBlock(uint32_t socket, uint32_t region, PatternFor kind);
    void PutExtent(Bytes field, uint32_t socket, const Partition& partition) const;
    void PutSpaceEntry(Bytes entry, uint32_t socket, const Partition& partition) const;

    Style m_style;
    SocketPages m_page_buf;
    FirmwareBuffer<int32_t> m_capacity; // of the regions up to each, on the socket being mapped
    bool m_parks_unmapped = true;
};
