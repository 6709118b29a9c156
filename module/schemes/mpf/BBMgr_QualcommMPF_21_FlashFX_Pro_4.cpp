// Version 2.1 of the Qualcomm partition scheme, with a FlashFX Pro 4.1 file system from the start
// of the last partition to the end of the device. The image's prefix moves the file system's blocks
// like those of the other partitions, but not its two block maps.
//
// Settings: those of the two schemes.
#include "module/bbm/FlashFXComposite.h"
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_QualcommMPF_21.h"
#include "platform/console.h"

#include <algorithm>

namespace {

using FrontScheme = BBMgr_QualcommMPF_21;
constexpr int FRONT_ID = 115;

constexpr uint32_t PRINTED_BLOCKS[] = {1792, 2048};

class BBMgr_QualcommMPF_21_FX4 final : public FlashFXComposite {
public:
    using FlashFXComposite::FlashFXComposite;
    ~BBMgr_QualcommMPF_21_FX4() override { dbgprintf("BBMgr_QualcommMPF_21_FX4: dtor\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgr_QualcommMPF_21_FX4::Initialize () m_dev_word_size = #%dByte\n",
                  m_dev_word_size);
        FlashFXComposite::Initialize();
        ReadSettings();

        BuildParts({.front_id = FRONT_ID,
                    .front_bad_blocks_end = m_FXstartBlock,
                    .fx_start = m_FXstartBlock});
        InitializeFront("QualcommMPF V2.1 not contructed");
        InitializeFlashFXKeepingSelection();
        Require(m_DataOffsetBlocks <= FirstMapBlock() - m_FXstartBlock,
                "Data offset exceeds the FlashFX area.");
        SelectMapBlocks();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        std::fill_n(phys, MAX_SOCKET_NUM, block);
        Require(block < m_dev_blocks, "BlockNumTranslate() blk over range!", ALG_ERROR_RANGE);
        if (block < m_FXstartBlock + m_DataOffsetBlocks)
            Front().BlockNumTranslate(block, phys);
        else
            TranslateInFlashFX(block < FirstMapBlock() ? block - m_DataOffsetBlocks : block, phys);
    }

    bool BadBlocksReadNotify() override
    {
        if (FlashFXComposite::BadBlocksReadNotify())
            return true;
        CheckOwnBlocks();
        PrintTranslations();
        return false;
    }

private:
    void ReadSettings()
    {
        const uint32_t last_partition = RequiredSetting(FrontScheme::COUNT_SETTING) - 1;
        m_FXstartBlock = RequiredSetting(Text(FrontScheme::NAMES.start, last_partition));
        m_DataOffsetBlocks =
            RequiredSetting(FrontScheme::DATA_OFFSET_SETTING) / (BlockBytes() / WordBytes());
        Log("m_FXstartBlock= #%d \n", m_FXstartBlock);
        dbgprintf("m_dev_blocks= %d\n", m_dev_blocks);
    }

    // FlashFX selects its map blocks by its own numbers. In the device those are other blocks,
    // perhaps a partition's reserve, and it tells them only afterwards.
    void InitializeFlashFXKeepingSelection()
    {
        const auto was_selected = Allocate<bool>(m_dev_blocks);
        for (uint32_t block = 0; block < m_dev_blocks; ++block)
            was_selected[block] = IsSelected(block);

        InitializeFlashFX();

        const uint32_t first = FirstMapBlock() - m_FXstartBlock;
        for (uint32_t block = first; block < first + MAP_BLOCKS; ++block) {
            if (!was_selected[block])
                Deselect(block);
        }
    }

    void PrintTranslations()
    {
        for (const uint32_t block : PRINTED_BLOCKS) {
            if (block >= m_dev_blocks)
                continue;
            uint32_t phys[MAX_SOCKET_NUM] = {};
            BlockNumTranslate(block, phys);
            dbgprintf("blk %d, translated_block_nums[3] %d\n", block, phys[3]);
        }
    }

    uint32_t m_FXstartBlock = 0;
    uint32_t m_DataOffsetBlocks = 0;
};

} // namespace

REGISTER_BB_SCHEME(279, "Qualcomm V2.1 FlashFXPro 4", "BBMgr_QualcommMPF_21_FlashFX_Pro_4",
                   BBMgr_QualcommMPF_21_FX4);
