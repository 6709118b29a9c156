// The UBI schemes whose images leave the empty blocks of a volume blank. Page 0 decides for its
// block: where it is blank, the block is formatted like a spare one and the rest of it discarded.
// So PageDataGet must be asked for page 0 of a block first.
#pragma once

#include "module/schemes/mpf/UbiScheme.h"

class UbiBlankBlockScheme : public UbiScheme {
public:
    using UbiScheme::UbiScheme;

    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

protected:
    // Whether the debug console shows the block's translation.
    virtual bool IsTraced(uint32_t block) const;

private:
    void PrintState() const override;
    void PrintFilledBlocks() const override { PrintTotals(); }
    uint32_t FitFormatBlocks(uint32_t end) override;

    bool blankdatacheck = false; // whether page 0 of that block was blank
    uint32_t currentblocknum = 0;
};
