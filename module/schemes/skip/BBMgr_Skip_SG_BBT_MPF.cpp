// Partitions that skip their own bad blocks, and the SG table (SgBbtScheme.h), version 1. The
// scheme selects exactly the partitions' data and the table blocks, whatever the job has selected.
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SgBbtScheme.h"
#include "platform/console.h"

class BBMgr_SG_BBT_MPF final : public SgBbtPartitionScheme {
public:
    using SgBbtPartitionScheme::SgBbtPartitionScheme;
    ~BBMgr_SG_BBT_MPF() override { dbgprintf("BBMgr_SG_BBT_MPF: dtor\n"); }

    void Initialize() override
    {
        BBMgr_Skip::Initialize();
        RequireBitmapFits();
        ReadEccSetting();
        ReadPartitions(PartitionRules::UNUSED_ANYWHERE);
        m_dwBlockMap = BlockMap(*this);
        m_partitions.SelectOnlyData();
        SetUpTables();
    }
};

REGISTER_BB_SCHEME(244, "Skip_SG_BBT_MPF", "BBMgr_Skip_SG_BBT_MPF", BBMgr_SG_BBT_MPF);
