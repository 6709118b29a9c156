// The core of the skip schemes for multi-level-cell parts that leave some pages of the boot block
// unprogrammed: a run near its start, and the last two of a block of 128. Verify leaves them out
// too; a read does not.
#pragma once

#include "module/schemes/skip/SkipScheme.h"

class MlcScheme : public SkipScheme {
public:
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        SkipScheme::PageDataGet(block, page, mode, data, window);
        if (block == 0 && (m_early_pages.Has(page) || LATE_PAGES.Has(page)))
            HandOutToAll(nullptr, mode, data);
    }

protected:
    struct Pages {
        uint32_t first;
        uint32_t last;

        bool Has(uint32_t page) const { return page >= first && page <= last; }
    };

    MlcScheme(const BB_SCHEME_PARAMS& params, Pages early_pages)
        : SkipScheme(params), m_early_pages(early_pages)
    {}

private:
    static constexpr Pages LATE_PAGES = {.first = 126, .last = 127};

    const Pages m_early_pages;
};
