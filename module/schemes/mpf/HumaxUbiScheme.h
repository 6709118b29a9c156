// The core of the HUMAX schemes, which make their template pages themselves: an erased page with
// the controller's code, and UBI's erase-counter header, here in its own big-endian order:
//
//   0   "UBI#"          16  offset of the VID header, 2048   28  zeros
//   4   version 1       20  offset of the data, 4096         60  CRC-32 of the 60 bytes before,
//   8   erase count 0   24  image sequence number                not complemented
//
// The sequence number is that of the partition's first block in the image.
#pragma once

#include "module/schemes/mpf/UbiBlankBlockScheme.h"

class HumaxUbiScheme : public UbiBlankBlockScheme {
public:
    using UbiBlankBlockScheme::UbiBlankBlockScheme;

protected:
    static constexpr uint32_t HEADER_BYTES = 64;

    // Where the image has the record's sequence number.
    uint64_t SequenceOffset(const UbiRecord& record) const;
    // In UBI's order.
    static void PutEraseCounterHeader(Bytes page, uint32_t sequence);

    // The header and the code; `sequence` is the image's four bytes.
    virtual void BuildTemplate(Bytes page, ConstBytes sequence) const = 0;
    virtual void PrintSequenceOffset(const UbiRecord&) const {}

private:
    void LoadTemplate(const UbiRecord& record) override;
};
