// For the HUMAX IP8855E (see HumaxUbiScheme.h). Its pages are 2048 + 64 bytes, with a 13-byte BCH
// code for each sector from spare byte 12 on.
//
// Page 0 of block 0 is a boot parameter page, for which a plain partition's image block 1 gives
// way:
//
//   0   "S453" and 20 fixed bytes
//   24  the first page of the partitions of records 1 and 2, little-endian
//   48  00 04 00 00; all else FF
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/BchCodes.h"
#include "module/schemes/mpf/HumaxUbiScheme.h"
#include "platform/console.h"

namespace {

constexpr UbiScheme::Texts TEXTS = {
    .initialize = "BBMgr_IP8855E_MICRON_UBI::Initialize\n",
    .map_blocks = "BBMgr_IP8855E_MICRON_UBI::MapBlocks \n",
    .bad_blocks_read = "BBMgr_IP8855E_MICRON_UBI::BadBlocksReadNotify\n",
    .dtor = "BBMgr_HUMAXUBI: dtor\n",
};

constexpr uint32_t FIRST_CODE_COLUMN = LARGE_MAIN_BYTES + 12;

constexpr uint32_t BOOT_BLOCK = 0;
constexpr uint8_t BOOT_HEAD[] = {'S',  '4',  '5',  '3',  0x1F, 0x0B, 0x0E, 0x0E,
                                 0x0F, 0x0E, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00,
                                 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
constexpr uint32_t BOOT_POINTERS_OFFSET = 24;
constexpr uint32_t BOOT_RECORDS[] = {1, 2};
constexpr uint32_t BOOT_PAGES_PER_BLOCK = 64;
constexpr uint32_t BOOT_TAIL_OFFSET = 48;
constexpr uint8_t BOOT_TAIL[] = {0x00, 0x04, 0x00, 0x00};

constexpr uint32_t TRACED_BLOCKS = 29;

} // namespace

class BBMgr_IP8855E_MICRON_UBI final : public HumaxUbiScheme {
public:
    explicit BBMgr_IP8855E_MICRON_UBI(const BB_SCHEME_PARAMS& params)
        : HumaxUbiScheme(params, TEXTS)
    {}

    void Initialize() override
    {
        Require(MainBytes() == LARGE_MAIN_BYTES && PageBytes() == LARGE_PAGE_BYTES,
                PAGE_SIZE_NOT_SUPPORTED);
        HumaxUbiScheme::Initialize();
        m_ZeroBlockPage = SocketPages(*this);
    }

    bool BadBlocksReadNotify() override
    {
        if (HumaxUbiScheme::BadBlocksReadNotify())
            return true;
        CheckOwnBlocks(); // a partition may start on the boot block
        return false;
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block != BOOT_BLOCK)
            return HumaxUbiScheme::PageDataGet(block, page, mode, data, window);
        if (page != 0)
            return HandOutToAll(nullptr, mode, data);

        m_ZeroBlockPage.HandOut(mode, data);
        for (const uint32_t socket : SOCKETS)
            dbgprintf("zero block : block_num == %d && page_num == %d on Skt = %d\n", block, page,
                      socket);
    }

private:
    bool IsTraced(uint32_t block) const override { return block >= 1 && block <= TRACED_BLOCKS; }

    // What lies behind the format blocks stays as the job has selected it.
    void SelectBlocks() const override
    {
        Deselect(BOOT_BLOCK, 2);
        CommitSelection();
        SelectUbiPartitions();
        Select(BOOT_BLOCK);
        CommitSelection();
    }

    void BuildTemplate(Bytes page, ConstBytes sequence) const override
    {
        PutEraseCounterHeader(page, GetBe32(sequence, 0));
        CalculateSpareData(page);
    }

    void MapBlocks(uint32_t socket) override
    {
        BuildBootPage(socket);
        HumaxUbiScheme::MapBlocks(socket);
        m_dwBlockMap.Set(socket, BOOT_BLOCK, BOOT_BLOCK);
    }

    // The pointers move up with the bad blocks below a partition, although its data does not. It
    // is part of the format.
    void BuildBootPage(uint32_t socket) const
    {
        const Bytes page = m_ZeroBlockPage.Fresh(socket);
        PutBytes(page, 0, BOOT_HEAD);
        for (uint32_t offset = BOOT_POINTERS_OFFSET; const uint32_t number : BOOT_RECORDS) {
            const uint32_t start = m_header[number].PStart;
            const uint32_t bad_below = start != 0 ? CountBadBlocks(socket, 0, start - 1) : 0;
            PutLe32(page, offset, (start + bad_below) * BOOT_PAGES_PER_BLOCK);
            offset += sizeof(uint32_t);
        }
        PutBytes(page, BOOT_TAIL_OFFSET, BOOT_TAIL);
        CalculateSpareData(page);
    }

    static void CalculateSpareData(Bytes page)
    {
        for (uint32_t sector = 0; sector < LARGE_PAGE_SECTORS; ++sector) {
            const auto code = ecc::ReflectedBch8(&page[sector * SECTOR_BYTES]);
            PutBytes(page, FIRST_CODE_COLUMN + sector * code.size(), code);
        }
    }

    SocketPages m_ZeroBlockPage;
};

REGISTER_BB_SCHEME(253, "HUMAX IP8855E Ubi Style", "BBMgr_IP8850E_MICRON_UBI",
                   BBMgr_IP8855E_MICRON_UBI);
