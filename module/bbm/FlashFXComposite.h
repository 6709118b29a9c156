// The core of the schemes that put a FlashFX Pro 4.1 file system behind another scheme's blocks.
//
//   0 .. start - 1         the front scheme, which is built over the whole device
//   start .. end - 1       FlashFX, built as if these blocks were a device of their own
//   end .. the last block  a reserve of the front scheme's, if it has one
//
// The last two of FlashFX's image blocks are its block maps. Page 0 of each gets FfxStatusMarker at
// the start of its spare area, over whatever FlashFX put there. Every other page is the front
// scheme's to deliver.
//
// A scheme reads its settings, then calls BuildParts, InitializeFront, InitializeFlashFX and
// SelectMapBlocks. It decides itself which of the two translates a block, and makes the own-block
// check.
#pragma once

#include "module/bbm/BadBlockMgr.h"

class FlashFXComposite : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~FlashFXComposite() override;

    // Also refuses a main area other than 2048 bytes.
    void Initialize() override;

    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

    void NewDevicesNotify() override;
    int ReportBadBlock(uint16_t sockets, uint32_t block) override;
    bool BadBlocksReadNotify() override;

protected:
    static constexpr uint32_t MAP_BLOCKS = 2;

    struct Layout {
        int front_id = 0;
        uint32_t front_bad_blocks_end = 0; // the front scheme hears of the bad blocks below this
        uint32_t fx_start = 0;
        uint32_t top_reserve = 0;
    };

    // 553 when the layout leaves FlashFX no block.
    void BuildParts(const Layout& layout);
    void InitializeFront(const char* not_built);
    // FlashFX selects its map blocks by its own numbers, FirstMapBlock() - fx_start and the next.
    void InitializeFlashFX();
    void SelectMapBlocks();

    BadBlockMgr& Front() const { return *m_front_p; }
    uint32_t FlashFXEnd() const { return m_dev_blocks - m_layout.top_reserve; }
    uint32_t FirstMapBlock() const;

    // Takes and gives the device's block numbers.
    void TranslateInFlashFX(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) const;

private:
    BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int id) const;
    BB_SCHEME_PARAMS ParamsWithout(uint32_t blocks) const;
    void InitializePart(BadBlockMgr* part, const char* not_built) const;

    Layout m_layout;
    BadBlockMgr* m_front_p = nullptr;
    BadBlockMgr* m_FX41_p = nullptr;
};
