// Skips bad blocks from block 0, and writes the SG table (SgBbtScheme.h), version 1. The image's
// blocks between the skip scheme's last and the table blocks have no place, and must be blank.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SgBbtScheme.h"
#include "platform/console.h"

class BBMgr_SG_BBT final : public SgBbtScheme {
public:
    using SgBbtScheme::SgBbtScheme;
    ~BBMgr_SG_BBT() override { dbgprintf("BBMgr_SG_BBT: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        RequireBitmapFits();
        ReadEccSetting();
        m_dwBlockMap = BlockMap(*this);
        SetUpTables();
    }

private:
    void MapData(uint32_t socket) override
    {
        m_dwBlockMap.Fill(socket);
        m_dwBlockMap.SetSkipping(socket, 0, SureBlocks(), 0);
    }
};

REGISTER_BB_SCHEME(227, "Skip_SG_BBT", "BBMgr_Skip_SG_BBT", BBMgr_SG_BBT);
