// Skips bad blocks for Magellan Navigation targets, which keep the bad-block mark of a large page
// where a small page has it: the scan tests spare byte 5 alone. For an 8-bit bus only.
#include "module/bbm/MarkTable.h"
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SkipScheme.h"
#include "platform/console.h"

class BBMgr_Magellan_Nav_Skip final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_Magellan_Nav_Skip() override { dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n"); }

    void Initialize() override
    {
        Require(WordBytes() == 1, MarkTable::BAD_BUS_WIDTH);
        m_BBMarkArray = MarkTable(*this, MarkTable::USUAL_ENTRIES, {SMALL_PAGE_MARK});
        SkipScheme::Initialize();
    }

    int HasSpecialBBmark() override { return 1; }
    uint16_t* GetSpecialBBmark() override { return m_BBMarkArray.data(); }

private:
    MarkTable m_BBMarkArray;
};

REGISTER_BB_SCHEME(150, "Magellan Navigation large blocks", "BBMgr_Magellan_Nav_Skip",
                   BBMgr_Magellan_Nav_Skip);
