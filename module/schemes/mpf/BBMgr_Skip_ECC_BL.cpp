// The partition core for a first-stage loader that knows nothing of bad blocks: its own page, page
// 0 of block 0, tells it where the next 32 blocks lie. The image's spare bytes of that page are
// dropped.
//
//   8 .. 39        the low byte of the device block of image blocks 1 to 32; 0xFF for none
//   spare 4j ..    the SmartMedia code of main bytes 256j .. 256j + 255, for j = 0 to 7:
//                  LP7..0, LP15..8, the columns, 0xFF
//
// The first code byte lands on the factory mark, so a job needs "Check BB Marker In DataFile" = 0.
// Settings: those of the Qualcomm partition scheme; the mark settings have no effect on the scan.
#include "module/bbm/PartitionScheme.h"
#include "module/bbm/Registration.h"
#include "module/bbm/SocketPages.h"
#include "module/ecc/HammingCodes.h"

namespace {

constexpr PartitionScheme::Style STYLE = {.largest_main_bytes = 4096,
                                          .offers_mark_table = false,
                                          .dtor_line = "BBMgr_Skip_ECC_BL: dtor\n"};

constexpr uint32_t BOOT_TABLE_OFFSET = 8;
constexpr uint32_t BOOT_TABLE_BLOCKS = 32;

// The loader checks 2048 bytes, on larger pages too.
constexpr uint32_t CODED_CHUNKS = 8;
constexpr uint32_t CHUNK_BYTES = ecc::HALF_SECTOR_BYTES;
constexpr uint32_t CODE_STRIDE = 4;

class BBMgr_Skip_ECC_BL final : public PartitionScheme {
public:
    explicit BBMgr_Skip_ECC_BL(const BB_SCHEME_PARAMS& params) : PartitionScheme(params, STYLE) {}

    void Initialize() override
    {
        Require(MainBytes() >= CODED_CHUNKS * CHUNK_BYTES &&
                    m_spare_sz_bytes >= CODED_CHUNKS * CODE_STRIDE,
                PAGE_SIZE_NOT_SUPPORTED);
        PartitionScheme::Initialize();
        m_BootPage = SocketPages(*this);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        if (block != 0 || page != 0)
            return PartitionScheme::PageDataGet(block, page, mode, data, window);

        const ConstBytes loader = ImagePage(block, page, window).first(MainBytes());
        for (const uint32_t socket : SOCKETS) {
            const Bytes boot_page = m_BootPage.Fresh(socket);
            PutBytes(boot_page, 0, loader);
            PutBootTable(boot_page, socket);
            PutCodes(boot_page);
        }
        m_BootPage.HandOut(mode, data);
    }

private:
    void PutBootTable(Bytes page, uint32_t socket) const
    {
        for (uint32_t entry = 0; entry < BOOT_TABLE_BLOCKS; ++entry)
            PutU8(page, BOOT_TABLE_OFFSET + entry, m_dwBlockMap.Get(socket, entry + 1));
    }

    void PutCodes(Bytes page) const
    {
        for (uint32_t chunk = 0; chunk < CODED_CHUNKS; ++chunk) {
            const auto [high, low, columns] = ecc::SmartMediaEcc21(&page[chunk * CHUNK_BYTES]);
            PutBytes(page, MainBytes() + chunk * CODE_STRIDE, ecc::Code<3>{low, high, columns});
        }
    }

    SocketPages m_BootPage;
};

} // namespace

REGISTER_BB_SCHEME(261, "Skip ECC BL", "BBMgr_Skip_ECC_BL", BBMgr_Skip_ECC_BL);
