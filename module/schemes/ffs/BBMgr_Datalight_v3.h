// Datalight FlashFX Pro 3.0: the layout of BmpScheme.h, with no settings and an erased spare area
// in the block map pages. The BMP pair takes the highest two adjacent good blocks. The bad user
// blocks, in ascending order, then take the reserved blocks that are left, from the top down.
#pragma once

#include "module/schemes/ffs/BmpScheme.h"

class BBMgrDatalight_v3 : public BmpScheme {
public:
    explicit BBMgrDatalight_v3(const BB_SCHEME_PARAMS& params);
    ~BBMgrDatalight_v3() override;

protected:
    uint32_t BlockMapGenerate(uint32_t socket, BmpMap reserve) override;

private:
    void EnterBadReservedBlocks(uint32_t socket, BmpMap reserve);
    uint32_t PlaceBmpPair(uint32_t socket, BmpMap reserve);
    void PlaceReplacements(uint32_t socket, BmpMap reserve);
};
