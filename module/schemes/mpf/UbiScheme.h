// The core of the schemes for UBI targets. They have no settings: the partitions come from the
// image (UbiImageHeader.h). Each partition's data goes to its good blocks in order, and a socket
// fails when the spare blocks do not cover the bad ones.
//
// UBI wants an erase-counter header in every block, so the good blocks that are left in a UBI
// partition get a template page in page 0, and nothing else.
#pragma once

#include "module/bbm/BBMgr_Qualcomm.h"
#include "module/bbm/BlockMap.h"
#include "module/schemes/mpf/UbiImageHeader.h"

class UbiScheme : public BBMgr_Qualcomm {
public:
    // What a scheme says on the debug console. Kept by reference: make it a constant.
    struct Texts {
        const char* initialize = nullptr;
        const char* map_blocks = nullptr;
        const char* bad_blocks_read = nullptr;
        const char* dtor = nullptr;
        const char* format_range = "m_Blank_info[%d] start = %d, end = %d\n";
        const char* loaded = "UBI Loading complite\n";
        bool numbers_flags = false;
    };

    UbiScheme(const BB_SCHEME_PARAMS& params, const Texts& texts)
        : BBMgr_Qualcomm(params), m_texts(texts)
    {}
    ~UbiScheme() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        m_dwBlockMap.Translate(block, phys);
    }
    uint32_t NumBlocksProgGet() override { return m_img_blocks; }

protected:
    // Initialize's steps, in order.
    virtual void PrintState() const {}
    virtual void PrintFilledBlocks() const;
    // Where format blocks end that would at `end`. 32 when the image has no room for them.
    virtual uint32_t FitFormatBlocks(uint32_t end) = 0;
    virtual void LoadTemplate(const UbiRecord& record) = 0; // for every record
    virtual void SelectBlocks() const;

    virtual void MapBlocks(uint32_t socket);

    void SelectUbiPartitions() const;
    void PrintTotals() const;
    Bytes TemplatePage(const UbiRecord& record) const;

    // The UBI record that the image block belongs to; null for none.
    const UbiRecord* DataOwner(uint32_t block) const;
    const UbiRecord* FormatOwner(uint32_t block) const;

    // PageDataGet's answer for page 0 of a format block.
    void HandOutTemplate(const UbiRecord& record, uint32_t block, DATA_MODE_E& mode,
                         uint8_t* data[MAX_SOCKET_NUM]) const;

    UbiImageHeader m_header;
    BlockMap m_dwBlockMap;
    uint32_t m_tot_real_img_blks = 0; // the header and the data
    uint32_t m_tot_img_blks = 0;      // with the format blocks

private:
    void PlaceFormatBlocks();
    void MapData(uint32_t socket, const UbiRecord& record);
    void MapFormatBlocks(uint32_t socket, const UbiRecord& record);

    const Texts& m_texts;
    FirmwareBuffer<uint8_t> m_TemplatePage; // one for each record
};
