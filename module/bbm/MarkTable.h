// A special bad-block mark table: which spare words the scan tests, for GetSpecialBBmark. With the
// codes that the builders set, one intact position makes a block good.
#pragma once

#include "module/bbm/BadBlockMgr.h"

#include <initializer_list>

class MarkTable {
public:
    static constexpr uint32_t USUAL_ENTRIES = 64;
    static constexpr uint32_t LARGEST_MAIN_BYTES = 8192;
    static constexpr const char* BAD_BUS_WIDTH = "device data width specified niether 16 nor 8!?";

    MarkTable() = default;

    // `entries` counts the end code. Tests the whole bus word at each of the positions.
    MarkTable(const BadBlockMgr& scheme, uint32_t entries,
              std::initializer_list<uint32_t> positions = {},
              const char* bad_bus_width = BAD_BUS_WIDTH);

    // Tests word 0, and word 5 too on small pages; then AddSettings.
    static MarkTable FromSettings(const BadBlockMgr& scheme, uint32_t entries = USUAL_ENTRIES,
                                  const char* bad_bus_width = BAD_BUS_WIDTH);

    // An entry for each spare byte. 553 unless the main area has 512, 2048, 4096 or 8192 bytes, and
    // no more than the target knows.
    static uint32_t EntriesForSpareArea(const BadBlockMgr& scheme,
                                        uint32_t largest_main_bytes = LARGEST_MAIN_BYTES);

    // With "Special BB Mark Valid", also tests the word at "Bad Block Marker Offset"; on a 16-bit
    // bus "Bad Block Mark Masks" then narrows every test to the low (1) or the high (2) byte.
    void AddSettings();

    // 553 unless the position lies before the end code.
    void Add(uint32_t position) { Set(position, m_bus_word_code); }
    void Set(uint32_t position, BBMARK_CHECK_E code);

    uint16_t* data() const { return m_codes.data(); }

private:
    const BadBlockMgr* m_scheme_p = nullptr;
    BBMARK_CHECK_E m_bus_word_code = BBMARK_CHK_NONE;
    FirmwareBuffer<uint16_t> m_codes;
};
