// The bit errors of a sequencer compare, sorted into the sectors that the target's ECC corrects.
//
// The engine leaves a record for each unit that differed:
//   bits 16-31        the unit's position in the page
//   bits 4s to 4s+3   the number of wrong bits on socket index s
#include "module/nandapi/NANDAPI.h"

#include "module/frame/LM_Phapi.h"
#include "module/nandapi/Registers.h"
#include "platform/console.h"

#include <algorithm>

using namespace nandapi;
using namespace platform;

namespace {

constexpr uint32_t MAX_RECORDS = 255;
constexpr uint32_t RECORD_POSITION_SHIFT = 16;

constexpr uint32_t SECTOR_MAIN_BYTES = 512;
constexpr uint32_t USUAL_SECTOR_BYTES = 528;

struct SectorStructure {
    bool auto_size; // the sectors share out the whole page, whatever its spare area
    bool split;     // a sector's spare bytes lie in the spare area, not behind its 512
    const char* description;
};

// By the value of the setting.
constexpr SectorStructure SECTOR_STRUCTURES[] = {
    {false, false,
     "Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n"},
    {false, true, "Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n"},
    {true, false,
     "Sector Structre for Error Bits: AutoSize (continuous from main area to spare area)\n"},
    {true, true,
     "Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)\n"},
};

uint32_t SectorOf(uint32_t byte, const SectorStructure& structure, uint32_t main_bytes,
                  uint32_t spare_bytes)
{
    const uint32_t sectors = main_bytes / SECTOR_MAIN_BYTES;
    const bool shared_out = structure.auto_size && sectors != 0 && spare_bytes > sectors;
    const uint32_t size = shared_out ? (main_bytes + spare_bytes) / sectors : USUAL_SECTOR_BYTES;

    if (!structure.split)
        return byte / size;
    if (byte < main_bytes)
        return byte / SECTOR_MAIN_BYTES;
    return (byte - main_bytes) / (size - SECTOR_MAIN_BYTES);
}

// A socket's count in a word that has `bits` for each. One that takes no part has no errors.
uint8_t ErrorsIn(uint32_t word, uint32_t bits, uint32_t socket, uint16_t active)
{
    return ((active >> socket) & 1) != 0 ? (word >> bits * socket) & ((1 << bits) - 1) : 0;
}

uint8_t ByteSetting(FlashProgAPI& api, const char* name)
{
    uint32_t value = 0;
    return api.SFValueGet(name, &value) ? static_cast<uint8_t>(value) : 0;
}

} // namespace

void NANDHardwareAPI::ReadBitErrorSettings()
{
    m_ErrBitsAllowedPerSector = ByteSetting(*m_FlashAPI_p, "Error bits allowed per sector");
    if (m_ErrBitsAllowedPerSector == 0) {
        dbgprintf("Error Bits Checking for Sector Disabled\n");
    } else if (HasBitErrorRecords()) {
        dbgprintf("ErrBitsAllowedPerSector = #%d \n", m_ErrBitsAllowedPerSector);
    } else {
        m_ErrBitsAllowedPerSector = 0;
        return Raise(
            ALG_ERROR_SETUP, FrozenLine(303),
            "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
    }

    m_SectorStructure = ByteSetting(*m_FlashAPI_p, "sector structure for error bits");
    if (m_ErrBitsAllowedPerSector != 0) {
        CheckSectorStructure(FrozenLine(335));
        dbgprintf("%s", SECTOR_STRUCTURES[m_SectorStructure].description);
    }
}

void NANDHardwareAPI::CheckSectorStructure(SourceLine line) const
{
    if (m_SectorStructure >= std::size(SECTOR_STRUCTURES))
        Raise(ALG_ERROR_SETUP, line,
              "!Not supported option of 'sector structure for error bits' !\n");
}

uint32_t NANDHardwareAPI::GetBitErrStatus(std::span<SectorBitErrors> counts, uint16_t mainBytes,
                                          uint16_t spareBytes)
{
    const uint32_t status = Read32(m_ERRB_REG);
    if (!HasBitErrorRecords() || status == 0 || m_ErrBitsAllowedPerSector == 0 || counts.empty())
        return status;

    const uint16_t active = ActiveDUTMaskGet();
    int unplaced = 0;
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        unplaced += ErrorsIn(status, 8, socket, active);
    if (unplaced == 0)
        return status;

    dbgprintf("dwErrBRegValue = 0x%X\n", status);
    CheckSectorStructure(FrozenLine(2808));
    for (uint32_t k = 0; k < MAX_RECORDS && unplaced > 0; ++k) {
        const uint32_t record = Read32(m_ERRB_RECORD_p + k * WORD_BYTES);
        dbgprintf("ErrBRecord = 0x%X\n", record);
        const uint32_t sector =
            SectorOf((record >> RECORD_POSITION_SHIFT) * UnitBytes(),
                     SECTOR_STRUCTURES[m_SectorStructure], mainBytes, spareBytes);
        for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
            const uint8_t errors = ErrorsIn(record, 4, socket, active);
            unplaced -= errors;
            // A count that wrapped would make a sector that is all wrong look good.
            if (sector < counts.size())
                counts[sector][socket] = std::min(counts[sector][socket] + errors, UINT8_MAX);
        }
    }
    return status;
}
