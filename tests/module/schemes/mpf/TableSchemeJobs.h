// Settings, images and parts for the partition schemes with boot copies, tables and UBI headers.
#pragma once

#include "tests/module/schemes/SchemeJob.h"

struct MixedPartition {
    uint32_t start, end, length, style;
};
Settings MixedStyleSettings(const std::vector<MixedPartition>& partitions);

struct MbbsPartition {
    uint32_t start, length, size;
};
Settings MbbsSettings(const std::vector<MbbsPartition>& partitions);

struct UbiPartition {
    uint32_t data_start, data_blocks, start, size;
    bool is_ubi;
};
// Makes block 0 the header of these partitions. Record n's template page, where the image brings
// it, starts with the byte A0 + n.
void PutUbiHeader(TestImage& image, const std::vector<UbiPartition>& partitions);

// The scheme's own scan, which falls back to the factory marks.
inline const Settings READ_BACK = {{"bad block detection", 2}};

// Puts parts without factory marks into the sockets, with the first pages of these blocks of the
// parts before. Only those tables can then tell of bad blocks.
void CopyTablesOntoFlawlessParts(SchemeSite& site, uint32_t first, uint32_t last,
                                 uint32_t pages = 1);
