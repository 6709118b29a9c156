// The ids of the generic multi-partition schemes, and one of them with no algorithm above it.
#pragma once

#include "tests/module/schemes/SchemeJob.h"
#include "tests/support/BareScheme.h"
#include "tests/support/Partitions.h"

namespace gmpf {

constexpr uint32_t IMX35 = 220;
constexpr uint32_t IMX25 = 252;
constexpr uint32_t IMX27 = 270;
constexpr uint32_t IMX_ECC = 173;
constexpr uint32_t XILINX = 289;

constexpr const char* DEBUG_LEVEL = "Debug Messages in Eventlog";
constexpr const char* DETECTION = "bad block detection";

struct Bare : BareScheme {
    Bare(uint32_t id, const Settings& settings, const TestDevice& device = TestDevice::FullSize())
        : BareScheme(device)
    {
        firmware.settings = settings;
        error = ErrorOf([&] { Build(id); });
    }

    // With the settings and the image of the scheme's row.
    explicit Bare(uint32_t id, uint32_t bus_width = 8, const Settings& changes = {})
        : Bare(id, RowOf(id).settings | changes,
               {.blocks = 4096, .bus_width = bus_width, .max_bad = 80})
    {
        RowOf(id).image(*image);
    }

    StoredPage Table(uint32_t block, uint32_t socket = 0) const
    {
        return StoredPage(PagesFor(block, 0)[socket]);
    }

    std::optional<ProgException> error;
};

} // namespace gmpf
