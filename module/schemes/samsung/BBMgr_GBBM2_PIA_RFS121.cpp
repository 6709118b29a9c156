// GBBM 2.2 (GbbmScheme.h) for PIA files: six control blocks, of which the first UPCB and the first
// LPCB are written, and a partition table up to the first missing setting (GbbmPartitions.h). The
// control blocks are verified and read like the others.
//
// On 2048-byte pages bytes 8 to 11 of a chunk hold GetECC of the special page's first sector. The
// second half of a map page has that code too, although its sector lacks the entries.
#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "module/ecc/HammingParity.h"
#include "module/schemes/samsung/GbbmPartitions.h"
#include "module/schemes/samsung/GbbmScheme.h"
#include "platform/console.h"

namespace {

// The complemented Hamming code, and a byte for the parity of the whole sector.
ecc::Code<4> GetECC(const uint8_t* sector)
{
    constexpr uint8_t EVEN_PARITY = 0xF0;
    constexpr uint8_t ODD_PARITY = 0xA0;
    const ecc::Code<3> code = ecc::EccGen3(sector, true);
    const bool odd = ecc::HammingParity(sector, SECTOR_BYTES).Total();
    return {code[0], code[1], code[2], odd ? ODD_PARITY : EVEN_PARITY};
}

class BBMgr_GBBM2_PIA_RFS121 final : public GbbmScheme {
public:
    explicit BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& params)
        : GbbmScheme(
              params,
              {.six_control_blocks = true, .has_partition_table = true, .serves_2048_words = true})
    {
        dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
    }

    ~BBMgr_GBBM2_PIA_RFS121() override { dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n"); }

    void Initialize() override
    {
        m_partitions.ReadUntilMissing();
        GbbmScheme::Initialize();
    }

    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

private:
    bool PCBBufferGenerate() override
    {
        m_partitions.ReadUnit();
        return GbbmScheme::PCBBufferGenerate();
    }

    void PutOwnSector(SpecialPage, Bytes main) const override { m_partitions.Write(main); }

    void SetSpareAreaValuesLargeDW(Bytes page, Bytes spare, SpecialPage special) const override
    {
        GbbmScheme::SetSpareAreaValuesLargeDW(page, spare, special);
        PutBytes(spare, gbbm::CHUNK_CODE_OFFSET, GetECC(page.data()));
    }

    GbbmPartitions m_partitions{*this};
};

} // namespace

REGISTER_BB_SCHEME(77, "Samsung GBBM2.2 For PIA File", "BBMgr_GBBM2_PIA_RFS121",
                   BBMgr_GBBM2_PIA_RFS121);
