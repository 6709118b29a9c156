// Skips bad blocks, for targets whose data covers some of the places of a bad-block mark: a block
// is bad only when spare words 0 and 5 and one more are all marked.
//
// Settings: "Bad Block Marker Offset", the third word (required); on a 16-bit bus "Bad Block Mark
// Masks", which tests whole words (0), low bytes (1) or high bytes (2).
#include "module/bbm/MarkTable.h"
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SkipScheme.h"
#include "platform/console.h"

class BBMgr_Skip_BBMark final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_Skip_BBMark() override { dbgprintf("BBMgr_Skip_BBMark: dtor\n"); }

    void Initialize() override
    {
        SkipScheme::Initialize();
        const uint32_t offset = RequiredSetting("Bad Block Marker Offset");
        const BBMARK_CHECK_E code = MarkCode();
        m_BBMarkArray = MarkTable(*this, MARK_ENTRIES);
        for (const uint32_t position : {LARGE_PAGE_MARK, SMALL_PAGE_MARK, offset}) {
            if (position != END_POSITION) // as an offset it stands for no third word
                m_BBMarkArray.Set(position, code);
        }
    }

    int HasSpecialBBmark() override { return 1; }
    uint16_t* GetSpecialBBmark() override { return m_BBMarkArray.data(); }

private:
    static constexpr uint32_t MARK_ENTRIES = 32;
    static constexpr uint32_t END_POSITION = MARK_ENTRIES - 1;
    static constexpr uint32_t LARGE_PAGE_MARK = 0;

    BBMARK_CHECK_E MarkCode() const
    {
        constexpr BBMARK_CHECK_E BY_MASKS[] = {BBMARK_CHK_WORD, BBMARK_CHK_LOBYTE,
                                               BBMARK_CHK_HIBYTE};
        if (!IsWideBus())
            return BBMARK_CHK_LOBYTE;
        const uint32_t masks = Setting("Bad Block Mark Masks");
        Require(masks < std::size(BY_MASKS), "the value of 'Bad Block Mark Masks' is over range!");
        return BY_MASKS[masks];
    }

    MarkTable m_BBMarkArray;
};

REGISTER_BB_SCHEME(60, "Skip with Specail Bad Block Mark", "BBMgr_Skip_BBMark", BBMgr_Skip_BBMark);
