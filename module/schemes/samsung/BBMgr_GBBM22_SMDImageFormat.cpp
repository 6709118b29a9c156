// GBBM 2.2 (GbbmScheme.h) for SMD images: six control blocks, maps of up to 254 entries, and a
// partition table of "NumOfPartEntry" entries (GbbmPartitions.h).
//
// On 2048-byte pages each sector has its complemented Hamming code and a zero in bytes 8 to 11 of
// its chunk. On an 8-bit bus both UPCBs are written there, and their second sector is the EPIA
// record:
//
//   0    4    "EPIAID", little-endian
//   4    4    "EPIASize"
//   8    252  "EPIAInf1", a text; 0xFF after its terminator
//   260  252  "EPIAInf2"
#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "module/schemes/samsung/GbbmPartitions.h"
#include "module/schemes/samsung/GbbmScheme.h"
#include "platform/console.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t EPIA_ID = 0;
constexpr size_t EPIA_SIZE = 4;
constexpr size_t EPIA_INF1 = 8;
constexpr size_t EPIA_INF2 = 260;
constexpr size_t EPIA_TEXT_BYTES = 252;

class BBMgr_GBBM22_SMDImageFormat final : public GbbmScheme {
public:
    explicit BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& params)
        : GbbmScheme(params, {.six_control_blocks = true,
                              .has_partition_table = true,
                              .last_special_page = EPIA_PAGE,
                              .named_by_lpcb = LPCB2,
                              .max_listed = 2 * gbbm::MAP_SECTOR_ENTRIES,
                              .serves_2048_words = true})
    {
        dbgprintf("BBMgr_GBBM22_SMDImageFormat::ctor\n");
    }

    ~BBMgr_GBBM22_SMDImageFormat() override { dbgprintf("BBMgr_GBBM22_SMDImageFormat: dtor\n"); }

    void Initialize() override
    {
        m_partitions.ReadCounted();
        GbbmScheme::Initialize();
    }

private:
    Bytes SpecialPageMemory(uint32_t bytes) override { return WorkSpace(bytes); }

    void ReadFurtherSettings() override
    {
        m_EPIA = Allocate(SECTOR_BYTES, ERASED_BYTE);
        PutLe32(m_EPIA, EPIA_ID, RequiredSetting("EPIAID"));
        PutLe32(m_EPIA, EPIA_SIZE, RequiredSetting("EPIASize"));
        ReadEpiaText("EPIAInf1", EPIA_INF1);
        ReadEpiaText("EPIAInf2", EPIA_INF2);
    }

    void ReadEpiaText(const char* name, size_t offset) const
    {
        if (const char* const text = TextSetting(name))
            PutText(m_EPIA, offset, {text, std::min(std::strlen(text) + 1, EPIA_TEXT_BYTES)});
    }

    void PutOwnSector(SpecialPage special, Bytes main) const override
    {
        if (special == EPIA_PAGE)
            PutBytes(main, 0, m_EPIA);
        else
            m_partitions.Write(main);
    }

    bool WritesSecondUpcb() const override { return !IsWideBus(); }

    void PutUpcbSecondHalf(uint32_t socket, Bytes page) const override
    {
        if (!IsWideBus())
            PutHalf(page, gbbm::SECOND_HALF, Special(socket, EPIA_PAGE));
    }

    // The code's bytes are never exchanged for a 16-bit bus.
    void PutSectorCode(ConstBytes sector, Bytes chunk) const override
    {
        const ecc::Code<3> code = ecc::EccGen3(sector.data(), true);
        PutBytes(chunk, gbbm::CHUNK_CODE_OFFSET, ecc::Code<4>{code[0], code[1], code[2], 0});
    }

    GbbmPartitions m_partitions{*this};
    FirmwareBuffer<uint8_t> m_EPIA;
};

} // namespace

REGISTER_BB_SCHEME(95, "GBBM v2.2 for SMD Image Format", "BBMgr_GBBM22_SMDImageFormat",
                   BBMgr_GBBM22_SMDImageFormat);
