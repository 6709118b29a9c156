// Datalight FlashFX Pro 4.1: the layout of FlashFX Pro 3.0, with these bytes in the spare area of
// the block map pages unless "FlashFX: Header ECC" is 0.
//
//   "Block Status Position"   0x0F; by default just before copy 2, or at 3 with "Hardware ECC"
//   "ECC1 store from" (12)    three code bytes per sector, unless "Hardware ECC" is 1
//   "ECC2 store from" (8)     the same again
//
// Sectors get codes only until one copy would run into the other: by default sector 0 alone.
#include "module/schemes/ffs/BBMgr_Datalight_v3.h"

#include "module/bbm/Registration.h"
#include "module/ecc/HammingCodes.h"
#include "platform/console.h"

#include <cstdlib>

namespace {

constexpr uint8_t BLOCK_STATUS = 0x0F;
constexpr uint16_t HARDWARE_ECC_STATUS_POSITION = 3;
constexpr uint32_t CODE_BYTES = 3;

class BBMgrDatalight_v41 final : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41(const BB_SCHEME_PARAMS& params) : BBMgrDatalight_v3(params)
    {
        dbgprintf("BBMgrDatalight_v41 construct\n");
    }

    ~BBMgrDatalight_v41() override { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgrDatalight_v41 Initialize()\n");
        BBMgrDatalight_v3::Initialize();
        ReadSettings();
        PostSettings();
    }

private:
    void ReadSettings()
    {
        ReadCodePosition("ECC1 store from", m_ECC1StoreFrom);
        ReadCodePosition("ECC2 store from", m_ECC2StoreFrom);
        m_HWECC = Setting("Hardware ECC") == 1;
        m_BlockStatusPos = Setting("Block Status Position",
                                   m_HWECC ? HARDWARE_ECC_STATUS_POSITION : m_ECC2StoreFrom - 1);
        m_HeaderECC = Setting("FlashFX: Header ECC", 1) != 0;
    }

    void ReadCodePosition(const char* name, uint16_t& position) const
    {
        const uint32_t wanted = Setting(name, position);
        if (CodeFitsAt(wanted))
            position = wanted;
    }

    void PostSettings() const
    {
        if (m_HWECC)
            Log("HW ECC will be used for the header.");
        else
            Log("Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                m_ECC1StoreFrom, m_ECC2StoreFrom);
        if (HasBlockStatus())
            Log("Block Status is stored at #%dth byte of spare area, 0 based. will be updated",
                m_BlockStatusPos);
    }

    bool CodeFitsAt(uint32_t position) const
    {
        return uint64_t{position} + CODE_BYTES <= m_spare_sz_bytes;
    }

    bool HasBlockStatus() const { return m_BlockStatusPos < m_spare_sz_bytes; }

    // On a 16-bit bus the status byte's position counts in the page as it is programmed, while the
    // codes are computed and placed in the byte order of an 8-bit bus.
    void FinishBmpPage(Bytes page) const override
    {
        if (!m_HeaderECC)
            return;
        if (HasBlockStatus())
            PutU8(page, MainBytes() + m_BlockStatusPos, BLOCK_STATUS);
        if (m_HWECC)
            return;
        SwapIfWideBus(page);
        PutCodes(page);
        SwapIfWideBus(page);
    }

    void PutCodes(Bytes page) const
    {
        const uint32_t room = std::abs(m_ECC1StoreFrom - m_ECC2StoreFrom) / CODE_BYTES;
        const uint32_t sectors = std::min(Sectors(), room);
        for (uint32_t sector = 0; sector < sectors; ++sector) {
            const auto code = ecc::DclSectorEcc(&page[sector * SECTOR_BYTES]);
            for (const uint32_t start : {m_ECC1StoreFrom, m_ECC2StoreFrom}) {
                const uint32_t position = start + sector * CODE_BYTES;
                if (CodeFitsAt(position))
                    PutBytes(page, MainBytes() + position, code);
            }
        }
    }

    uint16_t m_ECC1StoreFrom = 12;
    uint16_t m_ECC2StoreFrom = 8;
    uint16_t m_BlockStatusPos = 0;
    bool m_HWECC = false;
    bool m_HeaderECC = true;
};

} // namespace

REGISTER_BB_SCHEME(210, "Datalight FlashFX Pro 4.1", "BBMgr_Datalight_v41", BBMgrDatalight_v41);
