// For targets with two kinds of redundant boot copies: partitions of single blocks, then partitions
// of block pairs, each of which needs one intact copy; then partitions that skip. No table is
// written.
//
// Settings: those of MbbsScheme.h with groups 0 and 1, and of MarkTable::AddSettings.
#include "module/bbm/MarkTable.h"
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/MbbsScheme.h"
#include "platform/console.h"

class BBMgr_MBBS_MPF final : public MbbsScheme {
public:
    using MbbsScheme::MbbsScheme;
    ~BBMgr_MBBS_MPF() override { dbgprintf("BBMgr_MBBS_MPF: dtor\n"); }

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        ReadPartitions();
        m_BBSLastPartition[SINGLES] = ReadLastPartition(SINGLES);
        m_BBSLastPartition[PAIRS] = ReadLastPartition(PAIRS);
        m_BBMarkArray = MarkTable::FromSettings(
            *this, MarkTable::EntriesForSpareArea(*this, LARGEST_MAIN_BYTES));
        m_dwBlockMap = BlockMap(*this);
        m_partitions.DeselectGaps();
    }

    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify())
            return true;
        for (const uint32_t socket : SOCKETS)
            MapBlocks(socket);
        return false;
    }

    int HasSpecialBBmark() override { return 1; }
    uint16_t* GetSpecialBBmark() override { return m_BBMarkArray.data(); }

private:
    static constexpr uint32_t LARGEST_MAIN_BYTES = 4096;

    enum GROUP_E : uint32_t { SINGLES, PAIRS, GROUPS };

    // When the pairs end before the singles do, skipping takes over the singles behind them.
    void MapBlocks(uint32_t socket)
    {
        const auto [last_single, last_pair] = m_BBSLastPartition;
        m_dwBlockMap.Fill(socket, NO_BLOCK);
        MapOneToOne(socket, 0, last_single, {.blocks = 1});
        MapOneToOne(socket, last_single + 1, last_pair, {.blocks = 2});
        MapSkippingFrom(socket, last_pair + 1);
    }

    uint32_t m_BBSLastPartition[GROUPS] = {};
    MarkTable m_BBMarkArray;
};

REGISTER_BB_SCHEME(243, "Multi bad block scheme multi partition style", "BBMgr_MBBS_MPF",
                   BBMgr_MBBS_MPF);
