// The core of the PAN schemes, which program only a boot storage area at the start of the part.
//
// The area's last blocks are a pool. The k-th bad block in front of the pool goes to the k-th good
// block of the pool, counted from the top; every other block stays in place. No table is written,
// because the target works the same rule out for itself. The sizes follow from the page geometry.
#pragma once

#include "module/bbm/BadBlockMgr.h"

class PanScheme : public BadBlockMgr {
public:
    // Error 40 for a geometry that the target does not know.
    explicit PanScheme(const BB_SCHEME_PARAMS& params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;

protected:
    // Fails the socket if it has too many bad blocks.
    virtual void CheckBudget(uint32_t socket) = 0;

    uint32_t m_boot_blocks = 0;    // the whole area
    uint32_t m_reserve_blocks = 0; // its pool

private:
    uint32_t PoolStart() const { return m_boot_blocks - m_reserve_blocks; }
    void ReplaceBadBlocks(uint32_t socket);
};
