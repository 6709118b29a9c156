// The interface of every bad-block scheme, with the bookkeeping that all of them inherit.
//
// A scheme is built and initialised once. Every power-up then tells it, in this order:
// ResetVariantBeforeBBScan, (the scan), GetBlocksToMarkBad, NewDevicesNotify, ReportBadBlock for
// each bad block in ascending order, ReportBackBadBlock, PostBadBlockInfo, BadBlocksReadNotify.
//
// An image block is a block of the user's image, a device block one of the part. A word is one
// bus word. Arrays of four, and the bits of a socket mask, go by socket index.
#pragma once

#include "module/bbm/SchemeKit.h"
#include "module/bbm/SchemeTypes.h"
#include "module/bbm/Sectors.h"
#include "module/include/DeviceRecords.h"
#include "module/include/FlashProgAPI.h"

#include <cstddef>
#include <cstdint>

class BadBlockMgr : public SchemeKit {
public:
    struct BB_SCHEME_PARAMS {
        uint32_t dev_blocks = 0;
        uint32_t img_blocks = 0;
        uint32_t pages_per_blk = 0;
        uint32_t blk_bad_max = 0;
        uint32_t main_words = 0;
        uint32_t spare_words = 0;
        FlashProgAPI* flash_api_p = nullptr;
        uint8_t data_width = 0;
        uint32_t die_area_start = 0;
        uint32_t die_img_start = 0;
        uint32_t die_area_end = 0;
        uint32_t die_img_end = 0;
        uint32_t dev_area_size = 0; // 0 when the device has no die description

        // The file that the scheme's errors name. Its registration fills this in.
        const char* file_name = "BadBlockMgr";
    };

    struct BadBlkTable {
        uint32_t bad_block = 0;
        uint32_t replace_block = 0; // for schemes that relocate bad blocks
    };

    // A null entry means that nothing is written.
    enum DATA_MODE_E : int {
        DATA_MODE_GANG = 0, // entry 0 serves every socket
        DATA_MODE_SET = 1,  // one entry per socket
    };

    enum BB_SUPPORT_QUERY_E : int {
        BBQ_SCHEME_NAME = 0,
        BBQ_UNIQUE_ID = 1,
        BBQ_FILE_NAME = 2,
        BBQ_SCHEME_CTR = 3,
    };

    enum ALIGNED_BUF_E : int { ALIGNED_BUF_ON = 1 };

    using QueryFunction = bool (*)(BB_SUPPORT_QUERY_E question, void** answer);
    using ConstructFunction = BadBlockMgr* (*)(BB_SCHEME_PARAMS* params);

    static constexpr const char* m_spec_func_RBA_start = "RBA area: Start block";
    static constexpr const char* m_spec_func_RBA_size = "RBA area: Number of blocks";
    static constexpr const char* m_spec_func_UBA_start = "UBA area: Start block";
    static constexpr const char* m_spec_func_BB_type = "Bad block handling type";
    static constexpr const char* m_spec_func_spare_area_type = "Spare area";
    static constexpr const char* m_spec_func_needed_good_blk_start =
        "Required good block area: Start block";
    static constexpr const char* m_spec_func_needed_good_blk_size =
        "Required good block area: Number of blocks";

    // --- The registry ---

    // Answers the number of schemes registered, or -1 when the table is full.
    static int AddBBScheme(QueryFunction query);
    // Lists the schemes on the debug console; answers their number.
    static int GetAllBBSchemes();
    // Builds, in the pool, the scheme whose id the setting holds. Null names the usual setting.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* setting_name);

    static bool GetBBSchemeCallBack(int id, QueryFunction* query);
    static bool BBSchemeGetName(QueryFunction query, const char** name);
    static bool BBSchemeContruct(QueryFunction query, BB_SCHEME_PARAMS* params,
                                 BadBlockMgr** scheme);

    static void* operator new(size_t size, ALIGNED_BUF_E);
    // Runs when a constructor throws.
    static void operator delete(void* storage, ALIGNED_BUF_E);
    // Ends the scheme. The pool is a stack: schemes end in the reverse order of their building.
    void DeleteObj();

    // A mark offset of 0 leaves the algorithm its own.
    explicit BadBlockMgr(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset = 0);

    // --- Set-up and the job's operations ---

    virtual void Initialize();

    virtual void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) = 0;
    virtual uint32_t NumBlocksProgGet() = 0; // image blocks of erase, blank check and program
    virtual uint32_t NumBlocksReadGet() = 0; // image blocks of verify and read
    virtual uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page);
    virtual uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page);

    // The page's content, main then spare. How long the module reads it and how often it asks:
    // "What the module does with a page" in docs/writing-a-scheme.md.
    virtual void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                             uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window);
    // Where Read stores the page; null for nowhere.
    virtual void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data,
                                 ImagePageInfo& window);

    // --- Power-up and power-down ---

    virtual int ReportBadBlock(uint16_t sockets, uint32_t block);
    // `info` has a socket mask for each device block.
    virtual int ReportBackBadBlock(uint8_t* /*info*/) { return 0; }
    virtual void NewDevicesNotify();
    // Fails the sockets that break the scheme's rules, and builds maps and tables. True when no
    // socket is left.
    virtual bool BadBlocksReadNotify();
    virtual void NewImageDataNotify() {}
    virtual uint32_t GetBadBlockMarkOffset() { return m_bbmark_offset; }
    virtual void PostBadBlockInfo();

    // Answers a NEW_BAD_BLOCKS_E. Counts and lists are per socket.
    virtual int GetBlocksToMarkBad(int* /*counts*/, uint32_t** /*lists*/, uint8_t* /*mark_data*/,
                                   int* /*mark_pages*/)
    {
        return NEW_BAD_BLOCKS_NONE;
    }
    virtual void CleanUpGetBlocksToMarkBad(int* /*counts*/, uint32_t** /*lists*/) {}
    virtual int FillBadBlocksWithZeros() { return 0; }
    virtual int EraseBadBlockBeforeFillWithZeros() { return 0; }

    // Nonzero: an array of BBMARK_CHECK_E decides, instead of the one word at the mark offset.
    virtual int HasSpecialBBmark() { return 0; }
    virtual uint16_t* GetSpecialBBmark() { return nullptr; }
    virtual void ResetVariantBeforeBBScan() {}

    // Blocks to program and verify before the main pass. GetPreProgBlock answers the image block.
    virtual int GetNumBlocksPreProg() { return 0; }
    virtual uint32_t GetPreProgBlock(uint32_t /*index*/, uint32_t /*phys*/[MAX_SOCKET_NUM])
    {
        return NO_BLOCK;
    }

    // --- For schemes, and further questions of the algorithm ---

    // The (block - start)-th good block from `start`. Past the device: error 40, for an active
    // socket only.
    virtual void BlockNumTranslate_Skip(uint32_t block, uint32_t phys[MAX_SOCKET_NUM],
                                        uint32_t start);

    // Reverses the bytes of each unit of `width` bits. 0 bytes is a page, a null destination is
    // in place, width 0 is the bus width.
    virtual void BBMgr_SwapEndian(uint8_t* source, uint32_t bytes = 0,
                                  uint8_t* destination = nullptr, uint8_t width = 0);

    // Nonzero: a blank check covers the sockets for which PageDataGet has data for page 0.
    virtual int BBMDisturbBlankCheck() { return 0; }

    // Turns the words that BB_TableAnalyzeResult gets into page bytes. 0 words is a page, width 0
    // is the bus width.
    virtual void BBTable_Flexmemcpy(uint8_t* destination, const uint16_t* source,
                                    uint32_t words = 0, uint8_t width = 0);

    // --- The scheme's own scan, when the job asks for it ---

    virtual BBMARK_STYLE_E BB_QueryStyle() { return BBMARK_DEFAULT; }
    virtual int BB_InitialHandleBBMark() { return 1; }

    // BBMARK_PAGECHECK. Data, mask and result have an entry for each word of the page.
    virtual int BB_MarkQueryPage(int /*check*/, int /*block*/, int& /*page*/, uint16_t* /*data*/,
                                 uint16_t* /*mask*/)
    {
        return 0;
    }
    virtual uint16_t BB_MarkAnalyzePageResult(int /*check*/, int /*block*/, uint16_t* /*result*/)
    {
        return BBMARK_RESULT_STOP;
    }
    virtual int BB_MarkGetNumPages(int /*block*/) { return 0; }

    // BBMARK_TABLE. data[s] is the page of socket s, one value per bus word; an answer of 0 ends
    // the reading.
    virtual int BB_TableQueryPage(int /*index*/, int& /*block*/, int& /*page*/) { return 0; }
    virtual int BB_TableAnalyzeResult(int /*index*/, uint16_t** /*data*/) { return 0; }
    virtual int BB_TableGetNumPages() { return 0; }

    // Nonzero when the scheme has filled in the socket mask of each device block.
    virtual int BB_GetBadBlockInfo(uint8_t* /*info*/) { return 0; }

    // --- Per image block, and per job ---

    virtual int GetPIValue(uint32_t*, uint32_t) { return 0; }
    virtual uint8_t QueryExpOnChipECCState(int /*block*/) { return ONCHIP_ECC_OFF; }
    // Nonzero: erase goes through BlockNumTranslate, instead of walking the device blocks. A block
    // that it puts on a part's bad block is erased there by the program, just before it is written.
    virtual int NeedBBMStyleErase() { return 0; }
    virtual uint32_t ErrorBitsAllowedPerPage(int /*block*/) { return NO_ERROR_LIMIT; }
    virtual uint32_t ErrorBitsAllowedPerSector(int block) { return ErrorBitsAllowedPerPage(block); }
    virtual uint32_t TotallyErrorBitsAllowedInBlock(int /*block*/) { return NO_ERROR_LIMIT; }

    virtual ~BadBlockMgr();

    // Callers pass socket index + 1.
    static constexpr uint32_t SocketNumChange(uint32_t n) { return MAX_SOCKET_NUM + 1 - n; }

    // Reads a setting that the job must have: error 553 at the caller's line and file without it.
    int SFValueGetPrivate(const char* name, uint32_t* value, SourceLine line,
                          const char* file) const;

    // Error 41 when the image exceeds the device, the die or `maximum`; answers its size in bytes.
    uint32_t UserDataSizeCheck(uint32_t maximum) const;

    // The socket's listed bad blocks, valid until the next call; answers their number.
    uint32_t GetBadBlockTable(uint32_t nDUT, uint32_t** pBBTable);

    // --- The bad-block lists, for placing blocks ---

    std::span<BadBlkTable> BadBlocks(uint32_t socket) const
    {
        return m_bb_list[socket].span().first(m_bb_listed[socket]);
    }
    const BadBlkTable* FindBadBlock(uint32_t socket, uint32_t block) const;
    bool IsListedBad(uint32_t socket, uint32_t block) const
    {
        return FindBadBlock(socket, block) != nullptr;
    }
    uint32_t CountBadBlocks(uint32_t socket, uint32_t first, uint32_t last) const;

    // The (block - start)-th good block from `start`. It may lie past the device.
    uint32_t SkipBadBlocks(uint32_t socket, uint32_t block, uint32_t start) const;
    // The highest good block below `limit` and not below `lowest`, else NO_BLOCK. Given its own
    // answer as the limit, it finds the next one.
    uint32_t GoodBlockBelow(uint32_t socket, uint32_t limit, uint32_t lowest = 0) const;
    // A listed block goes to its replace_block, any other stays.
    void TranslateByReplacement(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) const;

    // Fails each socket on which a selected block that carries data has no good device block to
    // itself. Call it last in BadBlocksReadNotify: it uses BlockNumTranslate and PageDataGet.
    void CheckOwnBlocks(FailReport report = {});
    // Turns that off in a part of a composite: only its owner knows where every block goes.
    void LeaveOwnBlockCheckToOwner() { m_checks_own_blocks = false; }

    // --- Geometry and pages ---

    // The good blocks of every part that passes the base rules.
    uint32_t SureBlocks() const { return m_dev_blocks - m_blk_bad_max; }
    // The blocks that both the image and the device have.
    uint32_t CommonBlocks() const { return std::min(m_img_blocks, m_dev_blocks); }
    uint32_t PagesPerBlock() const { return m_pages_per_blk; }
    uint32_t WordBytes() const { return m_dev_word_size; }
    uint32_t MainBytes() const { return m_mainarea_sz_bytes; }
    uint32_t SpareBytes() const { return m_spare_sz_bytes; }
    uint32_t PageBytes() const { return m_page_sz_bytes; }
    uint32_t BlockBytes() const { return m_pages_per_blk * m_page_sz_bytes; }
    uint32_t BlockMainBytes() const { return m_pages_per_blk * m_mainarea_sz_bytes; }
    bool IsWideBus() const { return m_dev_word_size == 2; }
    bool IsKnownBus() const { return m_dev_word_size == 1 || IsWideBus(); }

    // The whole sectors of the main area, and those that the page holds with their spare bytes.
    uint32_t Sectors() const { return m_mainarea_sz_bytes / SECTOR_BYTES; }
    uint32_t StoredSectors() const { return m_page_sz_bytes / STORED_SECTOR_BYTES; }
    // The sector's share of the spare area.
    Bytes SectorSpare(Bytes page, uint32_t sector) const;

    uint64_t ImageOffset(uint32_t block, uint32_t page = 0) const
    {
        return (uint64_t{block} * m_pages_per_blk + page) * m_page_sz_bytes;
    }

    // Whether the image has anything but erased bytes in the block, inside the window or not.
    bool HasImageData(uint32_t block) const;
    // The image's own page in the window, whatever the scheme's PageDataGet does.
    Bytes ImagePage(uint32_t block, uint32_t page, ImagePageInfo& window);
    // PageDataGet's answer: one page, or null, for every socket.
    static void HandOutToAll(uint8_t* page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]);
    // Takes one socket out of PageDataGet's answer.
    static void LeaveOut(uint32_t socket, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]);

    // Exchanges the bytes of each word on a 16-bit bus, where the target sees them so: "Byte order
    // on a 16-bit bus" in docs/writing-a-scheme.md. The second form leaves them when the firmware
    // swaps the image's words.
    void SwapIfWideBus(Bytes bytes) const;
    void SwapUnlessFirmwareDoes(Bytes bytes) const;

protected:
    // The storage is the pool's, and DeleteObj returns it.
    static void operator delete(void*) {}

    // Where the mark of a large page lies after a controller has stored it as four 512+16 sectors.
    static constexpr uint32_t LAST_SECTOR_MARK_OFFSET = 48;
    // For constructors: "Bad Block Marker Offset" = 1 moves the mark there; 553 unless the main
    // area has 2048 words.
    void MoveMarkOnRequest(uint32_t offset, SourceLine line = ThisLine());

    // The checks of the base's BadBlocksReadNotify. True when they leave no socket.
    enum class Block0 { MustBeGood, MayBeBad };
    bool ApplyBaseRules(Block0 block0);

    bool WindowHolds(uint32_t block, uint32_t page, const ImagePageInfo& window) const;
    // Error 40 unless the whole page lies in the window.
    uint8_t* PageInWindow(uint32_t block, uint32_t page, const ImagePageInfo& window) const;

    uint32_t m_img_blocks = 0;
    uint32_t m_die_area_start = 0;
    uint32_t m_die_img_start = 0;
    uint32_t m_dev_area_size = 0;
    uint32_t m_die_area_end = 0;
    uint32_t m_die_img_end = 0;
    uint32_t m_pages_per_blk = 0;
    uint32_t m_mainarea_sz_words = 0;
    uint32_t m_data_sz_words = 0; // the main area again: the interface has both names
    uint32_t m_spare_sz_words = 0;
    uint32_t m_mainarea_sz_bytes = 0;
    uint32_t m_spare_sz_bytes = 0;
    uint32_t m_pagebuf_sz_bytes = 0;
    uint32_t m_page_sz_bytes = 0;
    uint32_t m_dev_word_size = 0; // in bytes
    uint32_t m_data_width = 0;    // in bits
    uint32_t m_prog_spare = 0;
    uint32_t m_blk_bad_max = 0;
    uint32_t m_needed_good_blk_start = 0;
    uint32_t m_needed_good_blk_size = 0;
    bool m_initialized = false;

    // Each list has room for one block more than the limit, so that an excess shows. A job may
    // set a limit for which the heap would be too small.
    FirmwareBuffer<BadBlkTable> m_bb_list[MAX_SOCKET_NUM];
    FirmwareBuffer<uint32_t> m_bb_scratch;
    uint32_t m_bb_listed[MAX_SOCKET_NUM] = {};
    uint32_t m_bb_found[MAX_SOCKET_NUM] = {}; // with those that did not fit the list
    uint32_t m_bbmark_offset = 0;

private:
    void ReportSpareAreaSetting() const;
    void RequireInitialized() const;
    bool FailIfBaseRuleBroken(uint32_t socket, Block0 block0);
    void PostSocketSummary(uint32_t socket) const;

    bool m_checks_own_blocks = true;
    FirmwareBuffer<bool> m_selected_blocks; // as CheckOwnBlocks last saw them
};
