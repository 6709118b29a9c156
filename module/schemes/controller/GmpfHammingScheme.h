// What the two schemes for the first-generation i.MX controller share: its table page, and reading
// it back. With P a quarter of the main area's words, 512 on large 8-bit pages:
//
//   0      the bitmap, in one piece
//   P      the signature, 6 bytes
//   P + 6  the Hamming code of bytes 0 to 511, 3 bytes
//   P + 9  that of bytes P to P + 2, 2 bytes
//
// On a 16-bit bus the byte pairs are exchanged before the codes are computed and stored.
//
// The format was made for 4P blocks. In a larger device the bitmap runs on under those 11 bytes, so
// 44 blocks have no entry: they read back as good, and a part on which one is bad gets no table.
//
// A partition's Length may exceed its size; it then has no reserve.
#pragma once

#include "module/schemes/controller/GmpfScheme.h"

class GmpfHammingScheme : public GmpfScheme {
public:
    GmpfHammingScheme(const BB_SCHEME_PARAMS& params, uint32_t table_copies);

    bool BadBlocksReadNotify() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;

protected:
    MtdBbtPage Layout() const;

    // Completes the socket's page buffer, in which the bitmap must be erased.
    void BuildTable(uint32_t socket, BBT_COPY_E copy) const;

private:
    bool HasEntry(uint32_t column) const;
    void CheckEntries(uint32_t socket);
    void AnalyzeTablePage(const BbtPlace& place, Bytes page) override;
};
