// The partition table that a UBI image brings in its block 0, little-endian:
//
//   4    the number of records
//   512  15 records of four 32-bit fields: LStart, LSize, PStart, PSize
//   752  a byte for each record: 1 for a UBI partition
//
// The partitions' data follow from image block 1, usually back to back. Behind them the scheme
// gives each UBI partition as many further image blocks as it has spare blocks: its format blocks.
#pragma once

#include "module/bbm/BadBlockMgr.h"

struct UbiRecord {
    uint32_t LStart = 0; // counted from image block 1
    uint32_t LSize = 0;  // 0: the record is passed over
    uint32_t PStart = 0;
    uint32_t PSize = 0;
    uint8_t IsUBIFS = 0;

    uint32_t number = 0;
    uint32_t format_start = 0;
    uint32_t format_end = 0; // exclusive, like DataEnd

    bool IsUsed() const { return LSize != 0; }
    bool IsUbi() const { return IsUsed() && IsUBIFS == 1; }
    uint32_t DataStart() const { return LStart + 1; }
    uint32_t DataEnd() const { return DataStart() + LSize; }
    uint32_t SpareBlocks() const { return PSize - LSize; }
};

class UbiImageHeader {
public:
    static constexpr uint32_t MAX_RECORDS = 15;

    UbiImageHeader() = default;
    // 552 when the image is too short for a header, 553 when its partitions make no sense.
    // `numbers_flags` is the form in which the debug console shows the flags.
    UbiImageHeader(const BadBlockMgr& scheme, uint32_t image_blocks, bool numbers_flags);

    UbiRecord* begin() const { return m_records.begin(); }
    UbiRecord* end() const { return m_records.begin() + m_num_partitions; }
    // Any of the 15, whatever the count.
    const UbiRecord& operator[](uint32_t number) const { return m_records[number]; }

    // The image blocks up to the end of the last data.
    uint32_t FilledBlocks() const;

private:
    void ReadRecords(const BadBlockMgr& scheme) const;
    void Print(bool numbers_flags) const;
    void CheckRanges(const BadBlockMgr& scheme, uint32_t image_blocks) const;
    void CheckOverlaps(const BadBlockMgr& scheme) const;

    FirmwareBuffer<UbiRecord> m_records;
    uint32_t m_num_partitions = 0;
};
