// Samsung's Windows CE driver, which finds a remap table (BBFI) in the highest good block. The top
// m_blk_bad_max blocks are reserved: bad blocks are replaced from just below the table downwards.
// The last image block below the reserve stands for the table block. There are no settings.
//
// The image starts with a template page, so all its other pages are programmed one page earlier
// than they lie in it. The table block holds:
//
//   page 0     the template page
//   from 1     little-endian 16-bit words that fill the main areas: the count of bad blocks, then
//              for each device block its replacement, or 0xFFFF
//
// A table page that is full has the template's spare area, with make_ecc_512 of its first 512 bytes
// in bytes 8 to 10. The last one has none.
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/HammingCodes.h"
#include "platform/console.h"

namespace {

constexpr uint32_t WORD_BYTES = 2;
constexpr uint16_t NOT_REMAPPED = 0xFFFF;
constexpr uint32_t MAX_DEVICE_BLOCKS = 0x10000;
constexpr size_t SPARE_CODE_OFFSET = 8;

class BBMgr_SamMS final : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    ~BBMgr_SamMS() override { dbgprintf("BBMgr_SamMS: dtor\n"); }

    void Initialize() override
    {
        Require(m_blk_bad_max < m_dev_blocks && TableImageBlock() < m_img_blocks,
                "The image does not reach the remap table's block.", ALG_ERROR_INCOMPATIBLE);
        Require(m_dev_blocks <= MAX_DEVICE_BLOCKS && TableWords() <= TablePages() * WordsPerPage(),
                "Bad pBFFI");

        m_templatePage = Allocate<uint8_t>(PageBytes());
        m_lastPage = Allocate(PageBytes(), ERASED_BYTE);
        ReadImage(0, m_templatePage);
        m_bbfi = SocketPages(*this, TablePages());
        BadBlockMgr::Initialize();

        // Every erase wipes the table, so it is written whichever blocks the job has chosen.
        Select(TableImageBlock());
        CommitSelection();
    }

    uint32_t NumBlocksProgGet() override { return TableImageBlock() + 1; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS) {
            if (!BuildTable(socket))
                FailSocket(socket,
                           Text("Number of bad blocks exceeds maximum on dut%d", Shown(socket)));
        }
        return NoSocketLeft();
    }

    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override
    {
        RequireInRange(block < m_dev_blocks);
        for (const uint32_t socket : SOCKETS) {
            const uint16_t entry = GetLe16(GetPointerToBlockInBBFI(socket, block), 0);
            if (block == TableImageBlock())
                phys[socket] = m_tableBlock[socket];
            else
                phys[socket] = entry == NOT_REMAPPED ? block : entry;
        }
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block == TableImageBlock())
            TablePageGet(page, mode, data);
        else if (page == m_pages_per_blk - 1)
            HandOutToAll(FirstPageAfter(block, window), mode, data);
        else
            BadBlockMgr::PageDataGet(block, page + 1, mode, data, window);
    }

private:
    uint32_t TableImageBlock() const { return SureBlocks() - 1; }
    uint32_t TablePages() const { return m_pages_per_blk - 1; }
    uint32_t TableWords() const { return 1 + m_dev_blocks; }
    uint32_t WordsPerPage() const { return MainBytes() / WORD_BYTES; }

    Bytes GetPointerToBlockInBBFI(uint32_t socket, uint32_t block) const
    {
        const uint32_t word = 1 + block;
        return Slice(m_bbfi.Page(socket, word / WordsPerPage()), word % WordsPerPage() * WORD_BYTES,
                     WORD_BYTES);
    }

    // False, with no block remapped, when the count reaches the limit. A bad block that stands in
    // the way of the table or of a replacement counts twice.
    bool BuildTable(uint32_t socket)
    {
        FillBytes(m_bbfi.All(socket));
        uint32_t taken = m_tableBlock[socket] = GoodBlockBelow(socket, m_dev_blocks);
        for (BadBlkTable& entry : BadBlocks(socket))
            taken = entry.replace_block = GoodBlockBelow(socket, taken);

        // That is, every block from the lowest one taken up, but for the table's.
        const uint32_t count = m_dev_blocks - 1 - taken;
        if (taken == NO_BLOCK || count >= m_blk_bad_max)
            return false;

        PutLe16(m_bbfi.Page(socket), 0, count);
        for (const BadBlkTable& entry : BadBlocks(socket))
            PutLe16(GetPointerToBlockInBBFI(socket, entry.bad_block), 0, entry.replace_block);
        for (uint32_t page = 0; page < TableWords() / WordsPerPage(); ++page)
            PutSpare(m_bbfi.Page(socket, page));
        return true;
    }

    void PutSpare(Bytes page) const
    {
        PutBytes(page, MainBytes(), m_templatePage.span().subspan(MainBytes()));
        PutBytes(page, MainBytes() + SPARE_CODE_OFFSET, ecc::make_ecc_512(page.data()));
    }

    void TablePageGet(uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const
    {
        Require(page <= TablePages(), "Bad pBFFI");
        if (page > 0)
            return m_bbfi.HandOut(mode, data, page - 1);
        HandOutToAll(m_templatePage.data(), mode, data);
        mode = DATA_MODE_SET;
    }

    uint8_t* FirstPageAfter(uint32_t block, const ImagePageInfo& window) const
    {
        if (WindowHolds(block + 1, 0, window))
            return PageInWindow(block + 1, 0, window);
        RequireInRange(block + 1 == window.beg_block + window.num_blocks);
        ReadImagePadded(ImageOffset(block + 1), m_lastPage);
        return m_lastPage.data();
    }

    uint32_t m_tableBlock[MAX_SOCKET_NUM] = {};
    SocketPages m_bbfi;
    FirmwareBuffer<uint8_t> m_templatePage;
    FirmwareBuffer<uint8_t> m_lastPage; // the page that follows the window
};

} // namespace

REGISTER_BB_SCHEME(16, "Samsung Windows CE style", "BBMgr_SamMS", BBMgr_SamMS);
