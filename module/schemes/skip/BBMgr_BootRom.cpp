// For boot ROMs that read an NrRelocationTable from the last page of block 0, and check that page
// with their BCH code:
//
//   0                  the table, with room for R entries
//   4 + 4R             the image's bytes, up to spare byte 31
//   spare 32 to 61     the code of all that, last byte first
//   spare 62 and 63    the image's bytes
//
// Settings: "RBA area: Number of blocks" (R, required), "RBA area: Start block" and "Reserved block
// direction" (1, the default, takes replacements from the top of the area).
#include "module/bbm/Registration.h"
#include "module/bbm/RelocationScheme.h"
#include "module/ecc/BchCodes.h"
#include "platform/console.h"

class BBMgr_BootRom final : public RelocationScheme {
public:
    using RelocationScheme::RelocationScheme;
    ~BBMgr_BootRom() override { dbgprintf("BBMgr_BootRom: dtor\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgr_BootRom::Initialize () m_dev_word_size = #%dByte\n", m_dev_word_size);
        RelocationScheme::Initialize();
        Require(PageBytes() >= ecc::BOOT_ROM_ECC_UNIT_BYTES, LARGE_PAGES_ONLY);
        SetUpPool(ReadPool(ReadReservedBlocks()));
    }

private:
    static constexpr uint32_t USUAL_RESERVE_PERCENT = 2;
    static constexpr uint32_t TOP_DOWN = 1;

    uint32_t ReadReservedBlocks() const
    {
        const uint32_t blocks = RequiredSetting(
            m_spec_func_RBA_size, "Missed Special Feature 'RBA area: Number of blocks'");
        Require(blocks <= m_dev_blocks && NrRelocationTable::BytesFor(blocks) <= MainBytes(),
                "the value of 'RBA area: Number of blocks' is over range!");
        dbgprintf("Number of Reserved blocks=#%d\n", blocks);
        return blocks;
    }

    // Without a start block the area begins where the usual reserve does, whatever its size.
    Pool ReadPool(uint32_t blocks) const
    {
        Pool pool = {.blocks = blocks, .end = m_dev_blocks, .upward_from = std::nullopt};
        const std::optional<uint32_t> start = FindSetting(m_spec_func_RBA_start);
        if (start && *start < m_dev_blocks - blocks)
            pool.end = *start + blocks;
        if (Setting("Reserved block direction", TOP_DOWN) != TOP_DOWN)
            pool.upward_from =
                start.value_or(m_dev_blocks - m_dev_blocks * USUAL_RESERVE_PERCENT / 100);
        return pool;
    }

    void ProtectTablePage(Bytes page) override { PutBootRomEcc(page, page); }
    void ReportUnsupportedBus() override { Raise(ALG_ERROR_SETUP, "Not Supportted A\n"); }
};

REGISTER_BB_SCHEME(225, "Boot Rom", "BBMgr_BootRom", BBMgr_BootRom);
