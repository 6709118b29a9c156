// For HUMAX boxes whose controller reverses the bytes of every 32-bit word (see HumaxUbiScheme.h).
// The image is in that order already, so its sequence bytes are stored as they are. Each sector has
// 16 spare bytes, the last 7 of them a BCH code.
#include "module/bbm/Registration.h"
#include "module/ecc/BchCodes.h"
#include "module/schemes/mpf/HumaxUbiScheme.h"
#include "platform/console.h"

namespace {

constexpr UbiScheme::Texts TEXTS = {
    .initialize = "BBMgr_HUMAXUBI::Initialize\n",
    .map_blocks = "BBMgr_HUMAXUBI::MapBlocks \n",
    .bad_blocks_read = "BBMgr_HUMAXUBI::BadBlocksReadNotify\n",
    .dtor = "BBMgr_HUMAXUBI: dtor\n",
};

} // namespace

class BBMgr_HUMAXUBI final : public HumaxUbiScheme {
public:
    explicit BBMgr_HUMAXUBI(const BB_SCHEME_PARAMS& params) : HumaxUbiScheme(params, TEXTS) {}

private:
    void PrintSequenceOffset(const UbiRecord& record) const override
    {
        dbgprintf("UBI[%d]'s PartitionStart = %0X\n", record.number,
                  static_cast<uint32_t>(SequenceOffset(record)));
    }

    void BuildTemplate(Bytes page, ConstBytes sequence) const override
    {
        Require(MainBytes() % SECTOR_BYTES == 0 &&
                    Sectors() * SECTOR_SPARE_BYTES <= m_spare_sz_bytes,
                PAGE_SIZE_NOT_SUPPORTED);
        PutEraseCounterHeader(page, GetLe32(sequence, 0));
        for (uint32_t word = 0; word < HEADER_BYTES; word += sizeof(uint32_t))
            PutLe32(page, word, GetBe32(page, word));
        ecc::CalculateSpareData(page.data(), MainBytes(), page.data() + MainBytes());
    }
};

REGISTER_BB_SCHEME(250, "HUMAX UBI Style", "BBMgr_HUMAX_UBI", BBMgr_HUMAXUBI);
