// The remark block, by which a part that holds a V310 image is known again.
//
// The V310 sector layout puts data where the factory marks were. From then on a block is good when
// its bad-block indicator (BI), the little-endian word at byte 512 of page 0, reads 0xFFFF. The
// highest good block is the remark block: its page 0 holds a text, and an indicator of its own.
//
// Settings: "MTK: Rmark pattern" for the text, "MTK: Rmark pattern BI" for the indicator.
#pragma once

#include "module/bbm/BadBlockMgr.h"

class V310Remark {
public:
    // The scan compares each block's indicator with both values.
    enum Check { UNWRITTEN, REMARKED, CHECKS };

    V310Remark() = default;
    V310Remark(const BadBlockMgr& scheme, FlashProgAPI& api);

    // Into an erased page.
    void Put(Bytes page) const;

    void Expect(int check, uint16_t* expected, uint16_t* mask) const;
    uint16_t Analyze(int check, int block, const uint16_t* result);

    // True, with a socket mask for each block in `info`, when every part has its remark block.
    bool GetBadBlockInfo(uint8_t* info);

private:
    enum class Part { FRESH, REPROGRAMMED, UNKNOWN };

    void ReadSettings();
    uint32_t IndicatorWord() const;
    Part Recognize(uint32_t socket);
    void FailReprogrammed(uint8_t reprogrammed, uint8_t unknown) const;

    const BadBlockMgr* m_scheme_p = nullptr;
    FlashProgAPI* m_api_p = nullptr;
    uint16_t GOOD_BI[CHECKS] = {0xFFFF, 0x1234};
    FirmwareBuffer<uint8_t> m_remarkPattern; // padded with erased bytes
    FirmwareBuffer<uint8_t> m_biMap[CHECKS]; // by block: the sockets whose indicator differs
};
