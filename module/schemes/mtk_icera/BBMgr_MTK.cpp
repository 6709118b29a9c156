// MediaTek's first file-translation layout: all code skips bad blocks from block 0, and the list
// page has a 16-bit count. FileTransScheme.h has the rest.
//
// "MTK Partition n MFlag" (required): 1 tags a code partition "ENFB" and gives it a block table.
// For the file system it is the number of logical blocks.
#include "module/bbm/Registration.h"
#include "module/schemes/mtk_icera/FileTransScheme.h"
#include "platform/console.h"

namespace {

class BBMgr_MTK final : public FileTransScheme {
public:
    explicit BBMgr_MTK(const BB_SCHEME_PARAMS& params) : FileTransScheme(params, /*traces*/ true)
    {
        dbgprintf("BBMgr_MTK: ctor\n");
    }

    ~BBMgr_MTK() override { dbgprintf("BBMgr_MTK: dtor\n"); }

private:
    void ReadOwnSettings(uint32_t number, Partition& partition) override
    {
        const uint32_t mflag = RequiredSetting(Text("MTK Partition %d MFlag", number));
        partition.attribute = mflag == Partition::ENFB ? mflag : 0;
        partition.max_blocks = mflag;
    }

    void PutListCount(Bytes main, uint32_t count) const override
    {
        PutLe16(main, LIST_COUNT_AT, count);
    }
};

} // namespace

REGISTER_BB_SCHEME(99, "MTK File Trans format", "BBMgr_MTK", BBMgr_MTK);
