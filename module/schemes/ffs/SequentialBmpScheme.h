// The layout of BmpScheme.h with the map filled in one pass from the top block down, which is not
// what FlashFX Pro 3.0 itself makes of bad reserved blocks:
//
//   - every block above the BMP pair is entered as bad, even a good one;
//   - the replacements follow below the pair, and the bad blocks among them are entered;
//   - bad blocks below the last replacement stay free.
#pragma once

#include "module/schemes/ffs/BmpScheme.h"

class SequentialBmpScheme : public BmpScheme {
public:
    using BmpScheme::BmpScheme;

protected:
    uint32_t BlockMapGenerate(uint32_t socket, BmpMap reserve) override;

    // Bad blocks below this one get no replacement.
    virtual uint32_t FirstManagedBlock() const { return 0; }
    virtual uint32_t ReplacementEntry(uint32_t bad_block) const
    {
        return BMP_ENTRY_REPLACES | bad_block;
    }

private:
    uint32_t PassUnusable(uint32_t socket, BmpMap reserve, uint32_t entry, uint32_t run) const;
    void PlaceReplacements(uint32_t socket, BmpMap reserve, uint32_t entry);
};
