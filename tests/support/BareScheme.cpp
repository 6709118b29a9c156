/*
 * Plays the caller's part for a single scheme, on a firmware object and a test image that both
 * come from one device description. Build comes first, since Scan, Translate and PagesFor use the
 * scheme pointer without a null check. Scan reports the bad blocks; Translate and PagesFor then
 * ask where a block lands and which bytes each socket gets.
 */
#include "tests/support/BareScheme.h"

#include "module/frame/LM_Phapi.h"

#include <map>

#include <gtest/gtest.h>

// Sizes become bus words: 2048 main bytes on a 16-bit bus give 2048 * 8 / 16 = 1024.
BareScheme::BareScheme(const TestDevice& device)
    : params{.dev_blocks = device.blocks,
             .img_blocks = device.blocks,
             .pages_per_blk = device.pages_per_block,
             .blk_bad_max = device.max_bad,
             .main_words = device.main_bytes * 8 / device.bus_width,
             .spare_words = device.spare_bytes * 8 / device.bus_width,
             .flash_api_p = &firmware,
             .data_width = static_cast<uint8_t>(device.bus_width)},
      image(std::make_shared<TestImage>(device))
{
    firmware.image = image;
}

BareScheme::~BareScheme()
{
    // Deleted before the count, or the scheme's own pool buffers could still be in use.
    if (scheme != nullptr)
        scheme->DeleteObj();
    EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 0u);
}

BadBlockMgr& BareScheme::Build(uint32_t id)
{
    firmware.settings[BadBlockMgr::m_spec_func_BB_type] = id;
    return Adopt(BadBlockMgr::Construct(&params, nullptr));
}

BadBlockMgr& BareScheme::Adopt(BadBlockMgr* constructed)
{
    scheme = constructed;
    scheme->Initialize();
    return *scheme;
}

bool BareScheme::Scan(const BadBlockLists& bad_blocks)
{
    // Gathers the sockets by block, so each block is reported once, in ascending order: {{2, 3},
    // {2}, {}, {}} reports block 2 with mask 0b11, then block 3 with 0b01.
    std::map<uint32_t, uint16_t> sockets_of_block;
    for (const uint32_t socket : SchemeKit::SOCKETS) {
        for (const uint32_t block : bad_blocks[socket])
            sockets_of_block[block] |= 1 << socket;
    }

    firmware.sockets.Restart();
    scheme->NewDevicesNotify();
    for (const auto& [block, sockets] : sockets_of_block)
        scheme->ReportBadBlock(sockets, block);
    return scheme->BadBlocksReadNotify();
}

SocketBlocks BareScheme::Translate(uint32_t block) const
{
    SocketBlocks phys = {};
    scheme->BlockNumTranslate(block, phys.data());
    return phys;
}

std::array<PageBytes, MAX_SOCKET_NUM> BareScheme::PagesFor(uint32_t block, uint32_t page) const
{
    PageBytes bytes(scheme->BlockBytes());
    const uint64_t offset = image->OffsetOf(block);
    image->Read(offset, bytes);
    // The window holds just this block, and its end pointer is the last byte, not one past it.
    ImagePageInfo window = {.beg_data_p = &bytes.front(),
                            .end_data_p = &bytes.back(),
                            .beg_offset = static_cast<uint32_t>(offset),
                            .beg_block = block,
                            .num_blocks = 1};

    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* data[MAX_SOCKET_NUM] = {};
    scheme->PageDataGet(block, page, mode, data, window);

    std::array<PageBytes, MAX_SOCKET_NUM> pages;
    for (const uint32_t socket : SchemeKit::SOCKETS) {
        // In gang mode entry 0 serves every socket; a null entry leaves the page empty.
        if (const uint8_t* given = data[mode == BadBlockMgr::DATA_MODE_GANG ? 0 : socket])
            pages[socket].assign(given, given + scheme->PageBytes());
    }
    return pages;
}

std::string BareScheme::Selected(SECTOR_KIND_E kind)
{
    return SelectedRuns(firmware, params.dev_blocks, kind);
}
