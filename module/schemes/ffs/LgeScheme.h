// What the LGE schemes share beyond RbaScheme.h. The reserve runs from a fixed block to the
// device's end. The table is 32-bit fields, in the scheme's byte order:
//
//    0  signature
//    4  dwBadBlkCnt
//    8  dwReDirectBlkIdx
//   12  for each bad block below the reserve, in ascending order: its number, then its
//       replacement's; zeros from there on
//
// A table block's other pages hold zeros. Each sector of them all gets a code in 16 spare bytes.
#pragma once

#include "module/schemes/ffs/RbaScheme.h"

class LgeScheme : public RbaScheme {
public:
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

protected:
    struct TableFormat {
        uint32_t signature = 0;
        void (*put_field)(Bytes, size_t, uint32_t) = nullptr;
    };

    LgeScheme(const BB_SCHEME_PARAMS& params, TableFormat format)
        : RbaScheme(params), m_format(format)
    {}

    // 552 unless the page has 16 spare bytes for each sector.
    void SetUp(uint32_t uba_start, uint32_t rba_start, const char* no_blank_page = NO_MEMORY);

    uint32_t CodedSectors() const { return DivideRoundingUp(MainBytes(), SECTOR_BYTES); }

    // Replaces every bad block below the reserve; those below `counted_end` count in the header.
    void PlaceReplacements(uint32_t socket, uint32_t counted_end);
    // Maps each block to the one `shift` above it, or to that one's replacement.
    void FillMap(uint32_t socket, uint32_t shift);

    // Makes a page as the target reads it of one with the data in its main area and zeros behind.
    virtual void EncodePage(Bytes page) const = 0;

private:
    std::span<BadBlkTable> ReplacedBlocks(uint32_t socket) const;
    void BuildTablePage(uint32_t socket) override;

    TableFormat m_format;
    FirmwareBuffer<uint8_t> m_PBankpage;
};
