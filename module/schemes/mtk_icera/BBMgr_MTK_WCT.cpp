// The first WCT scheme. In mode 1 only the last code partition may be the U-image, and both
// ex-header blocks get the header of the first. WctScheme.h has the rest.
#include "module/bbm/Registration.h"
#include "module/schemes/mtk_icera/WctScheme.h"
#include "platform/console.h"

namespace {

class BBMgr_MTK_WCT final : public WctScheme {
public:
    explicit BBMgr_MTK_WCT(const BB_SCHEME_PARAMS& params)
        : WctScheme(
              params,
              {.traces = true, .last_image_bit = U_IMAGE, .block_table_bits = Partition::ENFB})
    {
        dbgprintf("BBMgr_MTK_WCT: ctor\n");
    }

    ~BBMgr_MTK_WCT() override { dbgprintf("BBMgr_MTK_WCT: dtor\n"); }

private:
    void CheckEarlierImage(uint32_t index) override
    {
        Require(!m_partitions[index].Has(U_IMAGE), U_IMAGE_NOT_LAST);
    }

    void NameImages(SpacePage& space) const override { space.u_image = LastCodeWith(U_IMAGE); }

    // A page with an empty piece still gets a fresh spare.
    void GenerateExHeaderPage(const PageRequest& request, ExHeaderPiece piece) override
    {
        GenerateControlPage(request, [&](Bytes main, uint32_t socket) {
            PutBytes(main, piece.in_page, Slice(ExHeader(socket), piece.in_header, piece.size));
        });
    }
};

} // namespace

REGISTER_BB_SCHEME(178, "MTK WCT/SE2/CS5 Style", "..\\BBMgr_MTK_WCT", BBMgr_MTK_WCT);
