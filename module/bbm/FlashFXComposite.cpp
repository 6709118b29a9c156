#include "module/bbm/FlashFXComposite.h"

#include "platform/console.h"

#include <algorithm>

namespace {

constexpr int FLASHFX_41_ID = 210;
constexpr uint8_t FfxStatusMarker[] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

} // namespace

// The pool frees its newest object, whichever is named.
FlashFXComposite::~FlashFXComposite()
{
    for (BadBlockMgr* const part : {m_FX41_p, m_front_p}) {
        if (part != nullptr)
            part->DeleteObj();
    }
}

void FlashFXComposite::Initialize()
{
    BadBlockMgr::Initialize();
    Require(MainBytes() == LARGE_MAIN_BYTES, "Only 2048 page devices supportted by this BBM now");
}

void FlashFXComposite::BuildParts(const Layout& layout)
{
    Require(uint64_t{layout.fx_start} + layout.top_reserve < CommonBlocks(),
            "FlashFX area exceeds device size.");
    m_layout = layout;

    BB_SCHEME_PARAMS params = ParamsWithout(0);
    m_front_p = Construct(&params, layout.front_id);
    m_front_p->LeaveOwnBlockCheckToOwner();
    params = ParamsWithout(layout.fx_start + layout.top_reserve);
    m_FX41_p = Construct(&params, FLASHFX_41_ID);
}

BadBlockMgr::BB_SCHEME_PARAMS FlashFXComposite::ParamsWithout(uint32_t blocks) const
{
    return {
        .dev_blocks = m_dev_blocks - blocks,
        .img_blocks = m_img_blocks - blocks,
        .pages_per_blk = m_pages_per_blk,
        .blk_bad_max = m_blk_bad_max,
        .main_words = m_mainarea_sz_words,
        .spare_words = m_spare_sz_words,
        .flash_api_p = m_flashapi_p,
        .data_width = static_cast<uint8_t>(m_data_width),
        .die_area_start = m_die_area_start,
        .die_img_start = m_die_img_start,
        .die_area_end = m_die_area_end,
        .die_img_end = m_die_img_end,
        .dev_area_size = m_dev_area_size,
    };
}

BadBlockMgr* FlashFXComposite::Construct(BB_SCHEME_PARAMS* params, int id) const
{
    constexpr const char* NOT_CONSTRUCTED = "Error, BBM not contructed";

    QueryFunction query = nullptr;
    if (!GetBBSchemeCallBack(id, &query))
        Raise(ALG_ERROR_SETUP, Text("%s ID=0x%2X", "Unsupported ", id));
    const char* name = nullptr;
    Require(BBSchemeGetName(query, &name), NOT_CONSTRUCTED);
    Log("Bad blocking scheme = %s", name);

    BadBlockMgr* part = nullptr;
    Require(BBSchemeContruct(query, params, &part), NOT_CONSTRUCTED);
    return part;
}

void FlashFXComposite::InitializePart(BadBlockMgr* part, const char* not_built) const
{
    Require(part != nullptr, not_built);
    part->Initialize();
    part->NewImageDataNotify();
}

void FlashFXComposite::InitializeFront(const char* not_built)
{
    InitializePart(m_front_p, not_built);
}

void FlashFXComposite::InitializeFlashFX()
{
    InitializePart(m_FX41_p, "FX41 not contructed");
}

void FlashFXComposite::SelectMapBlocks()
{
    Select(FirstMapBlock(), MAP_BLOCKS);
    CommitSelection();
}

uint32_t FlashFXComposite::FirstMapBlock() const
{
    return m_layout.fx_start + m_FX41_p->NumBlocksProgGet() - MAP_BLOCKS;
}

uint32_t FlashFXComposite::NumBlocksProgGet()
{
    return std::min({FirstMapBlock() + MAP_BLOCKS, m_dev_blocks, m_img_blocks});
}

void FlashFXComposite::TranslateInFlashFX(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) const
{
    m_FX41_p->BlockNumTranslate(block - m_layout.fx_start, phys);
    for (const uint32_t socket : SOCKETS) {
        if (phys[socket] != NO_BLOCK)
            phys[socket] += m_layout.fx_start;
    }
    if (block >= FirstMapBlock())
        dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", block, phys[0]);
}

void FlashFXComposite::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                   uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block < FirstMapBlock() || page != 0)
        return m_front_p->PageDataGet(block, page, mode, data, window);

    Require(block < FlashFXEnd(), "PageDataGet() block_num over range!");
    m_FX41_p->PageDataGet(block - m_layout.fx_start, page, mode, data, window);
    for (const uint32_t socket : SOCKETS) {
        if (data[socket] != nullptr)
            PutBytes({data[socket], PageBytes()}, MainBytes(), FfxStatusMarker);
    }
}

void FlashFXComposite::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    m_front_p->NewDevicesNotify();
    m_FX41_p->NewDevicesNotify();
}

int FlashFXComposite::ReportBadBlock(uint16_t sockets, uint32_t block)
{
    int result = BadBlockMgr::ReportBadBlock(sockets, block);
    if (result != 0)
        return result;
    if (block < m_layout.front_bad_blocks_end)
        result = m_front_p->ReportBadBlock(sockets, block);
    if (block >= m_layout.fx_start && block < FlashFXEnd())
        result = m_FX41_p->ReportBadBlock(sockets, block - m_layout.fx_start);
    return result;
}

bool FlashFXComposite::BadBlocksReadNotify()
{
    return BadBlockMgr::BadBlocksReadNotify() || m_front_p->BadBlocksReadNotify() ||
           m_FX41_p->BadBlocksReadNotify();
}
