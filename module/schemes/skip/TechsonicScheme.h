// The core of the schemes for Techsonic targets, which read a bad-block table from block 0. The
// image follows in the good blocks behind it. The table is served as one more image block, after
// the last, and every page of it is the same:
//
//   0       the magic text, 13 letters and a zero
//   14      FF FF
//   16      n + 1, little-endian; zeros up to the list
//   list    the n bad blocks, ascending, 16 bits little-endian; FF to the end of the page
//
// Setting: "device blocks offset" leaves that many more good blocks free in front of the image.
// Unless it is 0, no table is written.
#pragma once

#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/SocketPages.h"

class TechsonicScheme : public BBMgr_Skip {
public:
    void Initialize() override;
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return ImageBlocks() + (HasTable() ? 1 : 0); }
    uint32_t NumBlocksReadGet() override { return ImageBlocks(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

protected:
    struct Format {
        const char* magic;
        uint32_t count_max;
        uint32_t list_offset;
    };

    TechsonicScheme(const BB_SCHEME_PARAMS& params, const Format& format)
        : BBMgr_Skip(params), m_format(format)
    {}

private:
    static constexpr const char* m_spec_func_offset = "device blocks offset";

    uint32_t ImageBlocks() const;
    bool HasTable() const { return m_blocks_offset == 0; }
    bool IsTable(uint32_t block) const { return HasTable() && block == ImageBlocks(); }
    void BuildTable(uint32_t socket);

    const Format m_format;
    uint32_t m_blocks_offset = 0;
    SocketPages m_table_page;
};
