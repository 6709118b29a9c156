// The driver on a simulated site with four small parts, and the few NAND sequences that its tests
// need in place of the algorithm.
#pragma once

#include "module/nandapi/NANDAPI.h"
#include "tests/support/BareSite.h"
#include "tests/support/Errors.h"

#include <gmock/gmock.h>

namespace reg = site::reg;

using Page = std::vector<uint8_t>;
using SocketBlocks = std::array<uint32_t, MAX_SOCKET_NUM>;

constexpr uint16_t STANDARD = 0x000C;
constexpr uint16_t ACCELERATED = 0xF111;
constexpr uint16_t ACCELERATED_WITH_RECORDS = 0xF116;
constexpr uint16_t STREAMING = 0xF112;

class DriverBench : public BareSite {
public:
    static constexpr uint32_t PAGE_BYTES = 2112;
    static constexpr SocketBlocks BLOCKS = {3, 7, 4, 1}; // a block of its own for each socket

    explicit DriverBench(uint16_t version, uint8_t revision = 6, uint32_t bus_width = 8);

    NANDHardwareAPI driver;

    std::optional<ProgException> Initialize(bool legacy_pins = true);

    // Initialises, sets up the sequencer and the pins, and powers and selects the parts.
    void Start(bool legacy_pins = true);

    uint32_t Units() const { return PAGE_BYTES * 8 / m_bus_width; }
    NAND_API_PARMS SequencerParms() const;

    // Of a page of BLOCKS.
    static std::array<uint32_t, NANDHardwareAPI::SM_ADDRESS_WORDS> AddressWords(uint32_t page);
    Page Stored(uint32_t socket, uint32_t page) const;
    void Preload(uint32_t page, const Page& contents);
    void Flip(uint32_t socket, uint32_t page, uint32_t byte, uint8_t bits);

    // By the processor's cycles.
    void OpenProgram(uint32_t page);
    void ConfirmProgram();
    void OpenRead(uint32_t page);

    // By the sequencer, which must have the lines.
    void LoadSlot(uint32_t page, const Page& contents, bool second);
    uint8_t SequencerCompare(uint32_t page, const Page& expected, bool second = false);

private:
    void Open(uint8_t command, uint32_t page);
    void AwaitReady();

    uint32_t m_bus_width;
};

// No two seeds give the same page.
Page TestPage(uint32_t seed);

// An error of the driver, with its whole message.
ErrorMatcher IsDriverError(uint32_t code, uint16_t line, const std::string& message = "");
