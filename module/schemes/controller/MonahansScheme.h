// The core of the schemes for the boot ROM of Monahans-class processors: a RelocationScheme whose
// pool of R blocks is counted down from block NEXT - 1. They differ in the table page's spare area.
//
//   "MON: Number of Reserved blocks"                      R; required
//   "MON: Next Block of Reserved Area"                    NEXT; by default the device's end
//   "Spare area"                                          nonzero: the table page gets its code
//   "MON: Force filling FF to reserved bad block tables"  1: the 23 pages before it stay erased
#pragma once

#include "module/bbm/RelocationScheme.h"

class MonahansScheme : public RelocationScheme {
public:
    struct ConsoleLines {
        const char* initialize = "BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n";
        const char* dtor = "BBMgr_Monahans: dtor\n";
    };

    MonahansScheme(const BB_SCHEME_PARAMS& params, ConsoleLines lines)
        : RelocationScheme(params), m_lines(lines)
    {}
    ~MonahansScheme() override;

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

protected:
    // Both are called only with "Spare area".
    virtual bool CodeFitsPage() const { return MainBytes() <= LARGE_MAIN_BYTES; }
    virtual void UpdateEcc(Bytes page) = 0;

    // Leaves the last 8 of each sector's 16 spare bytes to a part that computes its own code.
    void EraseOnChipEccFields(Bytes page) const;

private:
    void ReadReservedBlocks();
    void ProtectTablePage(Bytes page) final;
    void ReportUnsupportedBus() final;

    ConsoleLines m_lines;
    uint32_t m_reserved_blocks = 16;
    uint32_t m_next_reserved_block = m_dev_blocks;
    bool m_update_ecc = false;
    bool m_force_ff = false;
};
