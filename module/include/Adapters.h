// What the socket adapters need of the module. These lists are configuration: extend them with
// the range of adapters that the programmer serves.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

constexpr uint32_t ADAPTER_K917 = 917;

// Adapters wired for the FPGA's legacy x16 pin mode.
constexpr std::array<uint32_t, 1> LEGACY_X16_ADAPTERS = {ADAPTER_K917};

// Adapters on which address line 19 must not be driven around power-up.
constexpr std::array<uint32_t, 0> ADX19_UNDRIVEN_ADAPTERS = {};

constexpr bool NeedsLegacyX16Mode(uint32_t adapter)
{
    return std::ranges::count(LEGACY_X16_ADAPTERS, adapter) != 0;
}

constexpr bool KeepsAdx19Undriven(uint32_t adapter)
{
    return std::ranges::count(ADX19_UNDRIVEN_ADAPTERS, adapter) != 0;
}
