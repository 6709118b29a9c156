// The rows of the GBBM2 schemes.
#include "tests/module/schemes/samsung/GbbmRows.h"

Settings GbbmAreas(uint32_t blocks, uint32_t rba_blocks)
{
    return {{"UBA area: Start block", 0},
            {"Unlocked area: Start block", 2},
            {"RBA area: Start block", blocks - rba_blocks},
            {"RBA area: Number of blocks", rba_blocks}};
}

Settings GbbmPartitionsAt(const std::vector<uint32_t>& starts)
{
    Settings settings = {{"NumOfPartEntry", static_cast<uint32_t>(starts.size())}};
    for (uint32_t number = 1; number <= starts.size(); ++number) {
        const std::string partition = "Partition " + std::to_string(number);
        settings[partition + " ID"] = number;
        settings[partition + " Attribute"] = 0x20 + number;
        settings[partition + " Start"] = starts[number - 1];
        settings[partition + " Length"] = 10 * number;
    }
    return settings;
}

SchemeRow GbbmRow(uint32_t id, PageSize size)
{
    const Settings others = {{"OS: Start block", 0},
                             {"OS: Number of blocks", 0},
                             {"LPCB location in image file", 0},
                             {"EPIAID", 0x11223344},
                             {"EPIASize", 0x200},
                             {"EPIAInf1", "one"},
                             {"Partition Table Format start size", 0}};
    return {.id = id,
            .device = {.blocks = 256,
                       .pages_per_block = 16,
                       .main_bytes = size.main_bytes,
                       .spare_bytes = size.main_bytes / 32,
                       .bus_width = size.bus_width,
                       .max_bad = 10},
            .settings = GbbmAreas(256, 12) | GbbmPartitionsAt({0, 100}) | others,
            .filled = {{0, 3}, {244, 246}},
            .bad_blocks = {},
            .streams = false};
}

namespace {

// As large as the compiled device, on the bus that every scheme serves.
void GrowToAWidePart(SchemeRow& row)
{
    row.device = TestDevice::FullSize();
    row.device.bus_width = 16;
    row.settings = row.settings | GbbmAreas(4096, 96);
    row.blocks = row.filled = {{0, 3839}};
}

SchemeRow OnASmallPart(uint32_t id, const char* name, const char* variant, PageSize size)
{
    SchemeRow row = GbbmRow(id, size);
    row.name = name;
    row.variant = variant;
    row.device.pages_per_block = 32; // 16 small pages are too few to be streamed
    row.bad_blocks = {{}, {1, 255}, {2, 3, 244, 246}, {1, 3, 9, 248, 253}};
    row.beyond_budget = BlockRun(20, 10);
    row.grow = GrowToAWidePart;
    return row;
}

SchemeRow OnTheDevice(uint32_t id, const char* name)
{
    SchemeRow row = GbbmRow(id, LARGE_X8).On(TestDevice::FullSize()).With(GbbmAreas(4096, 96));
    row.name = name;
    row.filled = {{0, 3}, {4000, 4002}};
    row.bad_blocks = {{}, {1, 4095}, {2, 3, 4000, 4002}, {1, 3, 9, 4004, 4093}};
    return row;
}

// 33 and 262 cannot serve the compiled device.
const SchemeRows ROWS = {
    OnASmallPart(GBBM2, "Samsung GBBM2", "", SMALL_X8),
    OnASmallPart(GBBM2, "Samsung GBBM2", "large_x16", LARGE_X16),
    OnTheDevice(GBBM2_UPCB, "Samsung GBBM2_UPCB"),
    OnTheDevice(GBBM22_SMD, "GBBM v2.2 for SMD Image Format"),
    OnASmallPart(GBBM22_SMD, "GBBM v2.2 for SMD Image Format", "small_x16", SMALL_X16),
    OnTheDevice(GBBM22_PIA, "Samsung GBBM2.2 For PIA File"),
    OnASmallPart(GBBM2_XSR, "Samsung GBBM2 XSR", "", SMALL_X8),
    OnASmallPart(GBBM2_XSR, "Samsung GBBM2 XSR", "large_x16", LARGE_X16),
};

} // namespace
