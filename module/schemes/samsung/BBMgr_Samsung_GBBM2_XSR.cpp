// Samsung GBBM2 (GbbmScheme.h) for the XSR driver: three control blocks, and a partition table up
// to the first missing setting (GbbmPartitions.h), signed "PARTI" on a page of zeros.
//
// 2048-byte pages are served on a 16-bit bus only. There each sector has its ECC_GenM code e0 e1 e2
// in bytes 8 to 11 of its chunk as e1 e0 FF e2, and the UPCB's second sector holds 01 F8 00 00 at
// byte 4. Both are in the bus's byte order already, whether or not the firmware swaps the image.
#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/samsung/GbbmPartitions.h"
#include "module/schemes/samsung/GbbmScheme.h"
#include "platform/console.h"

namespace {

constexpr size_t UPCB_MARK_OFFSET = 4;
constexpr uint8_t UPCB_MARK[] = {0x01, 0xF8, 0x00, 0x00};
constexpr size_t SWAPPED_MARK_OFFSET = 4;

class BBMgr_Samsung_GBBM2_XSR final : public GbbmScheme {
public:
    explicit BBMgr_Samsung_GBBM2_XSR(const BB_SCHEME_PARAMS& params)
        : GbbmScheme(params, {.has_partition_table = true, .locked_map_version = 0})
    {
        dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
    }

    ~BBMgr_Samsung_GBBM2_XSR() override { dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n"); }

    void Initialize() override
    {
        dbgprintf("OK1\n");
        m_partitions.ReadUntilMissing(/*trace*/ true);
        dbgprintf("OK1\n");
        GbbmScheme::Initialize();
    }

private:
    bool PCBBufferGenerate() override
    {
        m_partitions.ReadUnit();
        return GbbmScheme::PCBBufferGenerate();
    }

    void PutOwnSector(SpecialPage, Bytes main) const override
    {
        FillBytes(main, 0);
        m_partitions.Write(main, "PARTI");
    }

    void PutUpcbSecondHalf(uint32_t, Bytes page) const override
    {
        PutBytes(Sector(page, gbbm::SECOND_HALF), UPCB_MARK_OFFSET, UPCB_MARK);
        PutU8(gbbm::Chunk(page, gbbm::SECOND_HALF), SWAPPED_MARK_OFFSET, gbbm::SECTOR_MARK);
        CompleteHalf(page, gbbm::SECOND_HALF);
    }

    void PutSectorCode(ConstBytes sector, Bytes chunk) const override
    {
        const ecc::Code<3> code = ecc::ECC_GenM(sector.data());
        PutBytes(chunk, gbbm::CHUNK_CODE_OFFSET,
                 ecc::Code<4>{code[1], code[0], ERASED_BYTE, code[2]});
    }

    GbbmPartitions m_partitions{*this};
};

} // namespace

REGISTER_BB_SCHEME(262, "Samsung GBBM2 XSR", "BBMgr_Samsung_GBBM2_XSR", BBMgr_Samsung_GBBM2_XSR);
