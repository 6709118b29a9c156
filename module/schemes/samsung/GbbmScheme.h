// What the five GBBM2 schemes share. The target's flash driver divides the part like this:
//
//   below "UBA area: Start block"       not programmed
//   from there                          locked area   \ the user block area (UBA): the image,
//   from "Unlocked area: Start block"   unlocked area / block for block
//   from "RBA area: Start block"        reserved block area (RBA), to the end of the part
//
// The RBA holds the replacements of bad blocks, and the control blocks that list them: those of the
// unlocked area (UPCB) from its bottom upwards, those of the locked area (LPCB) from its top
// downwards. The image blocks that follow the UBA's stand for the control blocks.
//
// A control block has a header, a sector that depends on the scheme, and its area's map:
//
//   main area            header        second sector   map
//   512 words            pages 0, 1    pages 2, 3      every further page
//   the same, doubled    page 0        page 1          pages 2, 3
//   2048 bytes           page 0, 1st   and 2nd half    page 1
//
// GbbmFormat.h has the sectors. They are built at power-up, one "special page" for each, and the
// pages of a control block are put together from those on request.
#pragma once

#include "module/bbm/SocketPages.h"
#include "module/schemes/samsung/GbbmFormat.h"

class GbbmScheme : public BadBlockMgr {
public:
    void Initialize() override;
    bool BadBlocksReadNotify() override;

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_UBABlocks + ControlBlocks(); }
    uint32_t NumBlocksReadGet() override { return m_UBABlocks; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

protected:
    // In the order of their image blocks. GBBM 2.2 has all six, GBBM2 those from UPCB1 to LPCB1.
    enum ControlBlock : uint32_t { RESERVED1, RESERVED2, UPCB1, UPCB2, LPCB1, LPCB2 };

    enum SpecialPage : uint32_t {
        UPCB1_HEADER,
        PARTITION_TABLE,
        LPCB_HEADER,
        UNLOCKED_MAP,
        LOCKED_MAP,
        UPCB2_HEADER,
        EPIA_PAGE,
    };

    // What becomes of a special page of 512 words on a 16-bit bus.
    enum class WideSmallPage {
        ERASED_SPARE,
        NARROW_BUS_SPARE,
        DOUBLED, // it holds its sector twice, with two marked chunks
    };

    struct Style {
        bool six_control_blocks = false;
        bool needs_os_settings = false;
        bool has_partition_table = false; // else the LPCB's second sector comes from the image
        SpecialPage last_special_page = LOCKED_MAP;
        ControlBlock named_by_lpcb = LPCB1;
        uint32_t max_listed = gbbm::MAP_SECTOR_ENTRIES;
        uint16_t locked_map_version = 1;
        WideSmallPage wide_small_page = WideSmallPage::DOUBLED;
        bool serves_2048_words = false;
        DATA_MODE_E large_blank_mode = DATA_MODE_SET; // for the pages after the map
    };

    GbbmScheme(const BB_SCHEME_PARAMS& params, const Style& style)
        : BadBlockMgr(params), m_style(style)
    {}

    // --- Set-up ---

    // After the areas' settings, before their checks.
    virtual void ReadFurtherSettings() {}
    // Memory that lasts as long as the scheme.
    virtual Bytes SpecialPageMemory(uint32_t bytes);

    // --- Power-up ---

    // True when no socket is left.
    virtual bool PCBBufferGenerate();
    // The content of the partition table or the EPIA page, into an erased main area.
    virtual void PutOwnSector(SpecialPage /*special*/, Bytes /*main*/) const {}
    // Before the bytes are exchanged for a 16-bit bus.
    virtual void SetSpareAreaValuesLargeDW(Bytes page, Bytes spare, SpecialPage special) const;

    // --- Pages of 2048 bytes ---

    virtual bool WritesSecondUpcb() const { return false; }
    // The page over which a control block's header page is laid.
    virtual ConstBytes HeaderBackground(uint32_t block, ImagePageInfo& window);
    virtual void PutUpcbSecondHalf(uint32_t /*socket*/, Bytes /*page*/) const {}
    // Gets each sector as it will be programmed.
    virtual void PutSectorCode(ConstBytes /*sector*/, Bytes /*chunk*/) const {}

    // Fills a half from one sector of a special page, and that page's first chunk.
    void PutHalf(Bytes page, gbbm::Half half, Bytes source, uint32_t sector = 0) const;
    // Gives the half's first sector its code, and copies both.
    void CompleteHalf(Bytes page, gbbm::Half half) const;

    Bytes Special(uint32_t socket, SpecialPage special) const;
    ControlBlock ControlBlockOf(uint32_t block) const;

private:
    static constexpr const char* m_OS_startblk_str = "OS: Start block";
    static constexpr const char* m_OS_numblks_str = "OS: Number of blocks";

    struct BlockRun {
        uint32_t first = 0;
        uint32_t end = 0;
    };

    ControlBlock FirstControlBlock() const
    {
        return m_style.six_control_blocks ? RESERVED1 : UPCB1;
    }
    ControlBlock LastControlBlock() const { return m_style.six_control_blocks ? LPCB2 : LPCB1; }
    uint32_t ControlBlocks() const { return LastControlBlock() - FirstControlBlock() + 1; }
    BlockRun LockedArea() const { return {0, m_UnlockedAreaStartBlk}; }
    BlockRun UnlockedArea() const { return {m_UnlockedAreaStartBlk, m_usRBAStartNo}; }

    // GbbmScheme.cpp
    void TakeBuffers();
    void ReadAreaSettings();
    void CheckAreas() const;
    void SelectControlBlocks() const;
    void CalculateReplacementBlks(uint32_t socket);

    // GbbmSpecialPages.cpp
    bool IsSmallPage() const { return m_mainarea_sz_words == SMALL_PAGE_WORDS; }
    void RequireKnownPageSize() const;
    [[noreturn]] void RefusePageSize() const;
    uint32_t MapSectors() const;
    bool MapsFit(uint32_t socket) const;
    void BuildSpecialPage(uint32_t socket, SpecialPage special) const;
    void PutContent(uint32_t socket, SpecialPage special, Bytes main) const;
    void PutMap(uint32_t socket, BlockRun area, uint16_t version, Bytes main) const;
    void PutSpare(Bytes page, SpecialPage special) const;
    void SetSpareAreaValues(Bytes page, Bytes spare, SpecialPage special) const;

    // GbbmControlPages.cpp
    struct PageRequest;
    void ServeBlank(const PageRequest& request, DATA_MODE_E mode = DATA_MODE_SET) const;
    void ServeSmallPage(const PageRequest& request);
    void ServeSpecial(const PageRequest& request, SpecialPage special) const;
    void ServeLargePage(const PageRequest& request);
    void ComposeHeaderPages(const PageRequest& request);
    void ComposeMapPages(const PageRequest& request) const;
    bool DoublesSmallPages() const;

    const Style m_style;

    uint32_t m_usRBAStartNo = 0;
    uint32_t m_usRBABlkAmount = 0;
    uint32_t m_usUBAStartNo = 0;
    uint32_t m_UBABlocks = 0; // the image blocks that are programmed
    uint32_t m_UnlockedAreaStartBlk = 0;
    uint32_t m_ControlBlock[MAX_SOCKET_NUM][LPCB2 + 1] = {};

    Bytes m_SpecialPages;
    FirmwareBuffer<uint8_t> m_SpecialPageBuffer;
    FirmwareBuffer<uint8_t> m_BlankPage_p;
    SocketPages m_ComposePage;
};
