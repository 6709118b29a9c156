// Skips bad blocks for Inventec targets, whose first ten blocks must be good. For parts with 64
// spare words.
//
// The target looks for a mark in each of a page's four sectors. The algorithm knows this scheme by
// its id and writes those marks into the bad blocks; the scan still goes by the factory's.
#include "module/bbm/MarkTable.h"
#include "module/bbm/Registration.h"
#include "module/schemes/skip/SkipScheme.h"
#include "platform/console.h"

class BBMgr_Skip_Inventec final : public SkipScheme {
public:
    using SkipScheme::SkipScheme;
    ~BBMgr_Skip_Inventec() override { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }

    void Initialize() override
    {
        SkipScheme::Initialize();
        RequireLargeSpareArea();
        m_BBMarkArray = MarkTable(*this, m_spare_sz_words);
        if (IsWideBus())
            return m_BBMarkArray.Add(0);
        for (const uint32_t position : SECTOR_MARKS)
            m_BBMarkArray.Set(position, BBMARK_CHK_LOBYTE_ALL);
    }

    int ReportBadBlock(uint16_t sockets, uint32_t block) override
    {
        Assert(m_initialized, "not intialized");
        if (block - m_NoBadStart >= m_NoBadCount)
            return SkipScheme::ReportBadBlock(sockets, block);

        bool none_left = false;
        for (const uint32_t socket : SOCKETS) {
            if ((sockets >> socket) & 1)
                none_left |= FailForEarlyBadBlock(socket, block);
        }
        return none_left;
    }

    uint16_t* GetSpecialBBmark() override { return m_BBMarkArray.data(); }

private:
    static constexpr uint32_t m_NoBadStart = 0;
    static constexpr uint32_t m_NoBadCount = 10;
    static constexpr uint32_t SECTOR_MARKS[] = {5, 21, 37, 53};

    // A failure's address has the block above the page; here the mark's column stands in for that.
    static constexpr uint32_t ADDRESS_BLOCK_SHIFT = 12;
    static constexpr uint32_t MARK_COLUMN = 2048;

    // The block is counted, but not listed. True when no socket is left.
    bool FailForEarlyBadBlock(uint32_t socket, uint32_t block)
    {
        dbgprintf(
            "BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n",
            block, m_NoBadStart, m_NoBadStart + m_NoBadCount - 1);
        ++m_bb_found[socket];
        return FailSocket(socket, nullptr,
                          {.address = (block << ADDRESS_BLOCK_SHIFT) + MARK_COLUMN, .data = 0});
    }

    MarkTable m_BBMarkArray;
};

REGISTER_BB_SCHEME(88, "Skip_Inventec", "BBMgr_Skip_Inventec", BBMgr_Skip_Inventec);
