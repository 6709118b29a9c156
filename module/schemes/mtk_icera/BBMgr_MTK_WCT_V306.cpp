// The WCT scheme for V306 images. The last code partition may be a B-image, and then an earlier one
// the U-image; a partition can have its first block placed last; and each ex-header block keeps its
// own header. It writes nothing to the debug console. WctScheme.h has the rest.
#include "module/bbm/Registration.h"
#include "module/schemes/mtk_icera/WctScheme.h"

namespace {

class BBMgr_MTK_WCT_V306 final : public WctScheme {
public:
    explicit BBMgr_MTK_WCT_V306(const BB_SCHEME_PARAMS& params)
        : WctScheme(params, {.all_code_without_fs = true,
                             .last_image_bit = B_IMAGE,
                             .block_table_bits = Partition::ENFB | ROTATED})
    {}

private:
    static constexpr uint32_t ROTATED = 0x40;
    static constexpr uint32_t B_IMAGE = 0x80;

    void CheckEarlierImage(uint32_t index) override
    {
        Require(!m_partitions[index].Has(B_IMAGE), "B-Image is not the last code image");
        if (m_partitions[index].Has(U_IMAGE)) {
            Require(LastCodeWith(B_IMAGE) != nullptr, U_IMAGE_NOT_LAST);
            m_uImageIdx = static_cast<int32_t>(index);
        }
    }

    void CodePartitionMapped(uint32_t socket, const Partition& partition) override
    {
        if (partition.Has(ROTATED) && partition.size > 1) {
            Rotate(m_blk_map, socket, partition);
            Rotate(m_dwMapTableIndex, socket, partition);
        }
    }

    // Blocks placed on 20, 21 and 23 move to 21, 23 and 20.
    static void Rotate(BlockMap& map, uint32_t socket, const Partition& partition)
    {
        const uint32_t first = map.Get(socket, partition.start);
        const uint32_t last_block = partition.End() - 1;
        for (uint32_t block = partition.start; block < last_block; ++block)
            map.Set(socket, block, map.Get(socket, block + 1));
        map.Set(socket, last_block, first);
    }

    void NameImages(SpacePage& space) const override
    {
        space.u_image = space.listing.left_out;
        space.b_image = LastCodeWith(B_IMAGE);
    }

    void GenerateExHeaderPage(const PageRequest& request, ExHeaderPiece piece) override
    {
        if (piece.size == 0)
            return;
        GenerateControlPage(request, [&](Bytes main, uint32_t socket) {
            uint8_t header[EX_HEADER_BYTES] = {};
            PutBytes(header, piece.in_header, Slice(main, piece.in_page, piece.size));
            MakeExHeaderPage(header, socket);
            PutBytes(main, piece.in_page, Slice(header, piece.in_header, piece.size));
        });
    }
};

} // namespace

REGISTER_BB_SCHEME(185, "MTK WCT/SE2/CS5 Style V306", "..\\BBMgr_MTK_WCT_V306", BBMgr_MTK_WCT_V306);
