// Skips bad blocks for Garmin targets, which read a bad-block table from the last page of block 0.
// For pages of 2048 + 64 bytes. Fields are little-endian:
//
//   0                "XBLKS" and a zero
//   6                n, 16 bits
//   8 + 2j           the j-th bad block, ascending; zeros up to 1000 entries
//   2008             the CRC of the bytes before it
//   2012             the image's bytes
//   spare 0          FF
//   spare 44         the CRC of the bytes before it
//   spare 48 + 2i    the code of main bytes 256i to 256i + 255 and spare bytes 6i to 6i + 5
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/Crc.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/skip/SkipScheme.h"
#include "module/schemes/skip/TableRoom.h"
#include "platform/console.h"

namespace {

constexpr uint32_t COUNT_OFFSET = 6;
constexpr uint32_t LIST_OFFSET = 8;
constexpr uint32_t LIST_ENTRIES = 1000;
constexpr uint32_t ENTRY_BYTES = 2;
constexpr uint32_t TABLE_CRC_OFFSET = 2008;
constexpr uint32_t IMAGE_OFFSET = 2012;
constexpr uint32_t PAGE_CRC_OFFSET = LARGE_MAIN_BYTES + 44;
constexpr uint32_t CODES_OFFSET = LARGE_MAIN_BYTES + 48;
constexpr uint32_t CODE_BYTES = 2;

constexpr uint32_t CRC_START = 0x9F34AB5A;

void PutCrcOfBytesBefore(Bytes page, uint32_t offset)
{
    PutLe32(page, offset, ecc::crc32(CRC_START, page.data(), offset));
}

void PutSectorCodes(Bytes page)
{
    for (uint32_t half = 0; half < LARGE_MAIN_BYTES / ecc::HALF_SECTOR_BYTES; ++half) {
        const uint8_t* spare = &page[LARGE_MAIN_BYTES + half * ecc::GARMIN_SPARE_BYTES];
        PutLe16(page, CODES_OFFSET + half * CODE_BYTES,
                ecc::GarminEcc(&page[half * ecc::HALF_SECTOR_BYTES], spare));
    }
}

} // namespace

class BBMgr_GarminSkip_BBTable final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_GarminSkip_BBTable() override { dbgprintf("BBMgr_GarminSkip_BBTable: dtor\n"); }

    void Initialize() override
    {
        Require(MainBytes() == LARGE_MAIN_BYTES && PageBytes() == LARGE_PAGE_BYTES,
                PAGE_SIZE_NOT_SUPPORTED);
        m_table_page = SocketPages(*this);
        Select(0, 1, SECTOR_PROGRAM);
        Select(0, 1, SECTOR_ERASE);
        CommitSelection();
        SkipScheme::Initialize();
    }

    bool BadBlocksReadNotify() override
    {
        SkipScheme::BadBlocksReadNotify();
        for (const uint32_t socket : SOCKETS)
            CheckTableRoom(*this, socket, LIST_ENTRIES);
        return NoSocketLeft();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        SkipScheme::PageDataGet(block, page, mode, data, window);
        if (block != 0 || page != m_pages_per_blk - 1)
            return;
        for (const uint32_t socket : SOCKETS)
            BuildTablePage(socket, {data[0], LARGE_PAGE_BYTES});
        m_table_page.HandOut(mode, data);
    }

private:
    void BuildTablePage(uint32_t socket, ConstBytes image_page)
    {
        const Bytes page = m_table_page.Fresh(socket);
        if (m_bb_listed[socket] > LIST_ENTRIES)
            return;

        const Bytes table = page.first(TABLE_CRC_OFFSET);
        FillBytes(table, 0);
        PutText(table, 0, "XBLKS");
        PutLe16(table, COUNT_OFFSET, m_bb_listed[socket]);
        for (size_t index = 0; const BadBlkTable& entry : BadBlocks(socket))
            PutLe16(table, LIST_OFFSET + ENTRY_BYTES * index++, entry.bad_block);
        PutCrcOfBytesBefore(page, TABLE_CRC_OFFSET);

        PutBytes(page, IMAGE_OFFSET,
                 ConstSlice(image_page, IMAGE_OFFSET, LARGE_MAIN_BYTES - IMAGE_OFFSET));
        PutCrcOfBytesBefore(page, PAGE_CRC_OFFSET);
        PutSectorCodes(page);

        // The table's CRC is not among the words that a 16-bit target gets exchanged.
        SwapIfWideBus(table);
        SwapIfWideBus(page.subspan(PAGE_CRC_OFFSET));
    }

    SocketPages m_table_page;
};

REGISTER_BB_SCHEME(179, "Skip with BBT_ECC", "BBMgr_GarminSkip_BBTable", BBMgr_GarminSkip_BBTable);
