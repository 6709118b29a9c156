// For MediaTek boot ROMs with the V310 image format. The image describes its own layout
// (V310ImageMap.h); from that and the bad blocks follows each part's placement (V310Layout.h),
// which the image's control pages then announce (V310ControlPages.h). Image block 0 holds the map
// and is not programmed as it stands: the remark block takes its place (V310Remark.h, with the
// settings).
//
// The image has the main area of a page and then its spare area. The controller wants sectors:
//     0  512 bytes of the main area
//   512  8 free bytes of the sector's 16 spare bytes; a page's first two are its indicator
//   520  52 bits of BCH parity over the above
// A patched page gets new parity. Any other keeps the image's, and a read does not undo the layout.
#include "module/bbm/BBMgr_Qualcomm.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/BchCodes.h"
#include "module/schemes/mtk_icera/ImageReach.h"
#include "module/schemes/mtk_icera/V310ControlPages.h"
#include "module/schemes/mtk_icera/V310Remark.h"
#include "platform/console.h"

class BBMgr_MTK_WCT_V310 final : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        m_image_map = V310ImageMap(*this);
        m_control_pages.RequireRoom();
        for (const uint32_t socket : SOCKETS)
            m_layout[socket] = V310Layout(*this, m_image_map, socket);
        m_pageBuf = SocketPages(*this);
        m_patchBuf = Allocate(PageBytes(), ERASED_BYTE);
        m_remark = V310Remark(*this, *m_flashapi_p);
        SelectImageBlocks();
    }

    uint32_t NumBlocksProgGet() override { return SureBlocks(); }

    void NewDevicesNotify() override
    {
        BadBlockMgr::NewDevicesNotify();
        for (V310Layout& layout : m_layout)
            layout.Clear();
    }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        for (V310Layout& layout : m_layout) {
            layout.Build();
            if (NoSocketLeft())
                return true;
        }
        CheckOwnBlocks();
        return NoSocketLeft();
    }

    // A read asks for the blocks outside the layout too.
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        for (const uint32_t socket : SOCKETS) {
            phys[socket] = m_layout[socket].DeviceBlock(block);
            if (phys[socket] == NO_BLOCK) {
                dbgprintf("unused %d blk has called\n", block);
                phys[socket] = m_dev_blocks - 1;
            }
        }
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        const ConstBytes image_page = ImagePage(block, page, window);
        if (block == DUMMY_BLOCK)
            return HandOutToAll(MakeRemarkBlockPage(page), mode, data);

        const V310ControlPages::Page control = m_control_pages.Identify(block, page);
        uint8_t* unpatched = nullptr; // converted once, for all the sockets that take it
        mode = DATA_MODE_GANG;
        for (const uint32_t socket : SOCKETS) {
            const ConstBytes patched = control.kind != V310ControlPages::NONE
                                           ? PatchControlPage(control, image_page, socket)
                                           : m_layout[socket].PatchedMapPage(block, page);
            if (!patched.empty()) {
                data[socket] = Encode(m_pageBuf.Page(socket), patched);
                mode = DATA_MODE_SET;
                continue;
            }
            if (unpatched == nullptr)
                unpatched = ConvertFormat(m_pageBuf.Page(socket), image_page);
            data[socket] = unpatched;
        }
    }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_MarkGetNumPages(int) override { return V310Remark::CHECKS; }

    int BB_MarkQueryPage(int check, int, int& page, uint16_t* expected, uint16_t* mask) override
    {
        page = check / V310Remark::CHECKS;
        m_remark.Expect(check, expected, mask);
        return 1;
    }

    uint16_t BB_MarkAnalyzePageResult(int check, int block, uint16_t* result) override
    {
        return m_remark.Analyze(check, block, result);
    }

    int BB_GetBadBlockInfo(uint8_t* info) override { return m_remark.GetBadBlockInfo(info); }

private:
    static constexpr uint32_t DUMMY_BLOCK = 0;

    // The header blocks of the regions are for the programmer only.
    void SelectImageBlocks()
    {
        Deselect(0, NumBlocksProgGet());
        for (const auto& table : {m_image_map.BootImages(), m_image_map.CodeImages()}) {
            for (const tImage& image : table)
                SelectWithinReach(image.startBlk, image.blkCnt);
        }
        for (const V310Region& region : m_image_map.Regions())
            SelectWithinReach(region.MapBlock(), region.map_blocks + region.DataBlknum);

        Require(!IsSelected(DUMMY_BLOCK), "DummyBlk shouldn't be programmed!");
        Select(DUMMY_BLOCK);
        CommitSelection();
    }

    void SelectWithinReach(uint32_t first, uint32_t count)
    {
        Select(first, count);
        Require(IsWithinReach(*this, first, first + count), V310ImageMap::FILE_ERROR);
    }

    // It has no parity.
    uint8_t* MakeRemarkBlockPage(uint32_t page) const
    {
        FillBytes(m_patchBuf);
        if (page == 0)
            m_remark.Put(m_patchBuf);
        return m_patchBuf.data();
    }

    // Answers the page in byte order.
    ConstBytes PatchControlPage(const V310ControlPages::Page& control, ConstBytes image_page,
                                uint32_t socket) const
    {
        PutBytes(m_patchBuf, 0, image_page);
        SwapIfWideBus(m_patchBuf);
        m_control_pages.Patch(control, Slice(m_patchBuf, 0, MainBytes()), m_layout[socket]);
        return m_patchBuf;
    }

    // From a page in byte order to sectors with new parity, in the order of the bus.
    uint8_t* Encode(Bytes sectors, ConstBytes page) const
    {
        ConvertFormat(sectors, page);
        for (uint32_t sector = 0; sector < StoredSectors(); ++sector)
            ecc::make_ecc_512_4bit_v31(&sectors[sector * STORED_SECTOR_BYTES]);
        SwapIfWideBus(sectors);
        return sectors.data();
    }

    uint8_t* ConvertFormat(Bytes sectors, ConstBytes page) const
    {
        for (uint32_t k = 0; k < StoredSectors(); ++k) {
            PutBytes(sectors, k * STORED_SECTOR_BYTES,
                     ConstSlice(page, k * SECTOR_BYTES, SECTOR_BYTES));
            PutBytes(sectors, k * STORED_SECTOR_BYTES + SECTOR_BYTES,
                     ConstSlice(page, MainBytes() + k * SECTOR_SPARE_BYTES, SECTOR_SPARE_BYTES));
        }
        return sectors.data();
    }

    V310ImageMap m_image_map;
    V310ControlPages m_control_pages{*this, m_image_map};
    V310Layout m_layout[MAX_SOCKET_NUM];
    V310Remark m_remark;
    SocketPages m_pageBuf;
    FirmwareBuffer<uint8_t> m_patchBuf;
};

REGISTER_BB_SCHEME(232, "MTK WCT/SE2/CS5 Style V310", "BBMgr_MTK_WCT_V310", BBMgr_MTK_WCT_V310);
