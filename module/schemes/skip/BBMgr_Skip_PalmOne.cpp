// Skips bad blocks for PalmOne targets, which need two good blocks among the first four and read a
// bad-block table from page 15 of block 0. It replaces the image's page. Fields are 32 bits,
// little-endian, and all else is FF:
//
//   0         BAADFACE
//   4         n
//   8 + 4j    the j-th bad block, ascending
//   8 + 4n    CAFEDEAF
//   spare     the CRC of the main area, clear of the bad-block mark: from byte 1 if that is byte 0
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/Crc.h"
#include "module/schemes/skip/SkipScheme.h"
#include "module/schemes/skip/TableRoom.h"
#include "platform/console.h"

namespace {

constexpr uint32_t TABLE_PAGE = 15;
constexpr uint32_t MAGIC_HEAD = 0xBAADFACE;
constexpr uint32_t MAGIC_TAIL = 0xCAFEDEAF;
constexpr uint32_t FIELD_BYTES = 4;
constexpr uint32_t FIELDS_BESIDE_LIST = 3;

constexpr uint32_t EARLY_BLOCKS = 4;
constexpr uint32_t EARLY_BAD_MAX = 2;

} // namespace

class BBMgr_Skip_PalmOne final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_Skip_PalmOne() override { dbgprintf("BBMgr_Skip_PalmOne: dtor\n"); }

    // The algorithm has asked for the mark offset already: it only places the CRC.
    void Initialize() override
    {
        m_table_page = SocketPages(*this);
        m_bbmark_offset = m_mainarea_sz_words == LARGE_PAGE_WORDS ? 0 : SMALL_PAGE_MARK;
        SkipScheme::Initialize();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block == 0 && page == TABLE_PAGE)
            m_table_page.HandOut(mode, data);
        else
            SkipScheme::PageDataGet(block, page, mode, data, window);
    }

    // Only the base rules end the job; after the scheme's own it goes on, even without a socket.
    bool BadBlocksReadNotify() override
    {
        const bool none_left = SkipScheme::BadBlocksReadNotify();
        for (const uint32_t socket : SOCKETS) {
            CheckEarlyBlocks(socket);
            BuildTable(socket);
        }
        return none_left;
    }

private:
    // A line for each bad block too many. It names the socket by its index.
    void CheckEarlyBlocks(uint32_t socket)
    {
        for (uint32_t bad = CountBadBlocks(socket, 0, EARLY_BLOCKS - 1); bad > EARLY_BAD_MAX; --bad)
            FailSocket(socket, Text("Too many early bad blocks on Skt%d", socket));
    }

    void BuildTable(uint32_t socket)
    {
        const Bytes page = m_table_page.Fresh(socket);
        if (!CheckTableRoom(*this, socket, MainBytes() / FIELD_BYTES - FIELDS_BESIDE_LIST))
            return;

        size_t fields = 0;
        const auto append = [&](uint32_t value) { PutLe32(page, FIELD_BYTES * fields++, value); };
        append(MAGIC_HEAD);
        append(m_bb_listed[socket]);
        for (const BadBlkTable& entry : BadBlocks(socket))
            append(entry.bad_block);
        append(MAGIC_TAIL);

        const uint32_t crc_offset = MainBytes() + (m_bbmark_offset == 0 ? 1 : 0);
        PutLe32(page, crc_offset, ecc::calc_crc(page.data(), MainBytes()));
    }

    SocketPages m_table_page;
};

REGISTER_BB_SCHEME(39, "Skip PalmOne", "BBMgr_Skip_PalmOne", BBMgr_Skip_PalmOne);
