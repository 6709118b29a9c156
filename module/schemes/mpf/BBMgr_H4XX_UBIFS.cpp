// The UBI scheme that formats blank data blocks too (see UbiBlankBlockScheme.h). Record n's
// template lies in the image's header block, at (n + 1) * 2112 whatever the page size.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/UbiBlankBlockScheme.h"

namespace {

constexpr UbiScheme::Texts TEXTS = {
    .initialize = "BBMgr_H4XX_UBIFS::Initialize\n",
    .map_blocks = "BBMgr_H4XX_UBIFS::MapBlocks \n",
    .bad_blocks_read = "BBMgr_H4XX_UBIFS::BadBlocksReadNotify\n",
    .dtor = "BBMgr_H4XX_UBIFS: dtor\n",
};

constexpr uint32_t TEMPLATE_PITCH = 2112;

} // namespace

class BBMgr_H4XX_UBIFS final : public UbiBlankBlockScheme {
public:
    explicit BBMgr_H4XX_UBIFS(const BB_SCHEME_PARAMS& params) : UbiBlankBlockScheme(params, TEXTS)
    {}

private:
    void LoadTemplate(const UbiRecord& record) override
    {
        if (record.IsUbi())
            ReadImage((record.number + 1) * TEMPLATE_PITCH, TemplatePage(record));
    }
};

REGISTER_BB_SCHEME(260, "H4XX UBIFS Style", "BBMgr_H4XX_UBIFS", BBMgr_H4XX_UBIFS);
