// The core of the generic multi-partition schemes, for targets whose driver keeps a bad-block table
// in the flash (see MtdBbtPage.h).
//
// The image is laid out over up to 16 partitions (see PartitionTable.h), which skip their bad
// blocks. Of D blocks, image block D-1 stands for the main table and D-2 for its mirror. In most
// schemes the last used partition is the table area: its blocks stay where they are, but for those
// that the scheme moves to good blocks. The tables are written when they are selected, so in a
// table area that ends at D-1.
//
// With "bad block detection" the bad blocks come from tables found in page 0 of the top four
// blocks.
#pragma once

#include "module/bbm/BBMgr_Qualcomm.h"
#include "module/bbm/BbtReadBack.h"
#include "module/bbm/MarkTable.h"
#include "module/bbm/PartitionTable.h"
#include "module/bbm/SocketPages.h"

class GmpfScheme : public BBMgr_Qualcomm {
public:
    struct Style {
        uint32_t table_copies = 2;
        int pre_programmed = 0; // the first so many copies

        // Null allows a Length above the partition's size.
        const char* bad_length = "Partition length exceeds partition size.";
        const char* shortage = PartitionTable::SHORTAGE_ON_DUT;
        const char* end_assertion = "assert failed: endPart<m_dev_blocks";
        const char* too_many_bad = "Too many bad (%d) blocks in partition %d on DUT%d";
        const char* pre_program_line = "PreProgram (BB-table) Block # %d ";
    };

    GmpfScheme(const BB_SCHEME_PARAMS& params, const Style& style)
        : BBMgr_Qualcomm(params), m_style(style)
    {}

    void Initialize() override;
    // Only the base rules end the power-up; the others fail their socket and answer false.
    bool BadBlocksReadNotify() override;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

    int HasSpecialBBmark() override { return 1; }
    uint16_t* GetSpecialBBmark() override { return m_bbmark_table.data(); }

    int GetNumBlocksPreProg() override { return m_style.pre_programmed; }
    uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[MAX_SOCKET_NUM]) override;

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override { return m_read_back.Begin(); }
    int BB_TableGetNumPages() override { return TOP_BLOCKS; }
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_GetBadBlockInfo(uint8_t* info) override { return m_read_back.HandOver(info); }

protected:
    // The target looks for its tables in this many blocks at the device's end.
    static constexpr uint32_t TOP_BLOCKS = 4;
    static constexpr const char* NO_ROOM_FOR_TABLES = "There are no enough blocks for BBTs.";

    // --- Initialize's steps. Nothing is selected before the checks have passed ---

    virtual void CheckTableLayout() const;
    virtual MarkTable BuildMarkTable() const;
    virtual void SelectTableBlocks() const; // by default Length blocks, down from the area's End

    // --- The steps after a scan ---

    virtual bool HasTableArea() const { return max_partitions > 0 && m_bbt_enabled == 0; }
    virtual void CheckTableAreaReserve(uint32_t socket);
    // The map has the partitions, and identity elsewhere.
    virtual void PlaceTables(uint32_t socket) = 0;
    virtual void FailForTables(uint32_t socket);
    virtual void PrintMaps() const;

    // Gets the page of each active socket, as the target reads it.
    virtual void AnalyzeTablePage(const BbtPlace& /*place*/, Bytes /*page*/) {}
    virtual void AnnouncePreProgram(uint32_t block) const;

    // --- For the schemes ---

    void UpdateDebugLevel(); // an absent setting keeps the level

    // 552 when tables would be generated on pages other than 2048 + 64 bytes, or for more blocks.
    void RequireLargePageTable(uint32_t most_blocks) const;

    uint32_t MainTableBlock() const { return m_dev_blocks - BBT_MAIN; }
    uint32_t MirrorBlock() const { return m_dev_blocks - BBT_MIRROR; }
    bool IsGeneratedTable(uint32_t block) const;
    bool IsProgrammed(uint32_t block) const;
    uint32_t SearchedBlock(int index) const { return m_dev_blocks - TOP_BLOCKS + index; }

    uint32_t TableAreaIndex() const { return max_partitions - 1; }
    const Partition& TableArea() const { return m_partitions[TableAreaIndex()]; }

    // Image blocks `top` and `top` - 1 go to the highest good ones of the four blocks up to `top`.
    // False when there are not two.
    bool PlacePairInTopBlocks(uint32_t socket, uint32_t top);
    // The main table goes to the highest good block up to the table area's End, even below the
    // area. False, with the socket failed, for an area of one block.
    bool PlaceMainTableBelowEnd(uint32_t socket);

    void PrintBlockMaps(bool says_not_used) const;
    void LogTableAdded(uint32_t block, uint32_t page, const uint8_t* first_page) const;

    const Style m_style;
    PartitionTable m_partitions;
    uint32_t max_partitions = 0;
    uint32_t m_bbt_enabled = 0; // nonzero: the tables are the image's business, not the scheme's
    BlockMap m_block_map;
    SocketPages m_page_buf;
    BbtReadBack m_read_back{*this};

private:
    void ReadPartitions();
    void CheckPartition(uint32_t index) const;
    void SelectBlocks();
    bool IsPreProgrammed(uint32_t block) const;
    uint32_t OrdinaryPartitions() const { return max_partitions - HasTableArea(); }

    void MapBlocks();
    void CheckReserve(uint32_t socket, uint32_t index);
    void MapPartition(uint32_t socket, uint32_t index);
    void SettleDisplacedBlocks(uint32_t socket);
    void SettleSharedBlock(uint32_t socket, uint32_t moved, uint32_t other);
    bool CarriesData(uint32_t block) const;
    void PrintMappedBlocks(uint32_t socket, bool says_not_used) const;

    MarkTable m_bbmark_table;
    bool m_pre_programmed_selected = false;
};
