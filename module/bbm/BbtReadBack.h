// Takes the bad blocks of parts that were programmed before from their own bad-block tables, since
// the data may have covered the factory marks. A scheme says which pages to read and which of them
// are tables; a socket's bad blocks are those of all the tables taken from it.
//
//     int BB_InitialHandleBBMark() override { return m_read_back.Begin(); }
//     int BB_TableAnalyzeResult(int index, uint16_t** data) override
//     {
//         for (const uint32_t socket : SOCKETS) {
//             const Bytes page = m_read_back.Flexmemcpy(data[socket]);
//             if (IsActive(socket) && NFC_BBT_PAGE.CopyIn(page) == BBT_MAIN)
//                 m_read_back.Take({socket, index, BlockOf(index)}, page, NFC_BBT_PAGE.bitmap);
//         }
//         return 1;
//     }
//     int BB_GetBadBlockInfo(uint8_t* info) override { return m_read_back.HandOver(info); }
#pragma once

#include "module/bbm/MtdBbtPage.h"

// Where a table was found.
struct BbtPlace {
    uint32_t socket = 0;
    int index = 0; // of the table page, as the scan counts them
    uint32_t block = 0;
};

class BbtReadBack {
public:
    explicit BbtReadBack(BadBlockMgr& scheme) : m_scheme(scheme) {}

    // Part of the scheme's Initialize.
    void Allocate();

    // Starts a scan, and answers 1. It forgets everything: the scan at the last power-down has
    // found the tables of parts that are gone.
    int Begin();

    // The scan's words as the bytes that the target reads, valid until the next call.
    Bytes Flexmemcpy(const uint16_t* words);

    // Takes the entries of the blocks below `limit`, as far as the main area holds them. An entry
    // that calls the table's own block bad is not taken, but makes the answer true.
    bool Take(const BbtPlace& place, ConstBytes page, const BbtBitmap& bitmap,
              uint32_t limit = NO_BLOCK);

    bool Found(uint32_t socket) const { return m_BbtFound[socket]; }
    bool AnyActiveWithoutTable() const;

    // Answers 0 when no part has a table. Otherwise fails the parts without one, whose bad blocks
    // nobody has looked for, fills in `info` and answers 1.
    int HandOver(uint8_t* info);

    // The line for a table found, from this debug level on.
    void LogSignature(const BbtPlace& place, uint32_t level) const;

    // For a table that calls its own block bad: takes `block` into, or out of, erase and program.
    // The second also posts the usual line.
    void Switch(uint32_t block, bool on) const;
    void SwitchLogged(const BbtPlace& place, uint32_t block, bool on) const;

private:
    static constexpr int NOT_FOUND = -1;

    BadBlockMgr& m_scheme;
    FirmwareBuffer<uint8_t> m_ReadBuf;
    FirmwareBuffer<uint8_t> m_BbtBadInfo; // a socket mask for each device block
    int m_BbtFoundIndex = NOT_FOUND;      // of the last table taken
    bool m_BbtFound[MAX_SOCKET_NUM] = {};
};
