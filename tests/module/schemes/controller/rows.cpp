// The rows of the schemes that write a controller's bad-block table or a Monahans relocation table.
#include "tests/module/schemes/SchemeRow.h"
#include "tests/support/Partitions.h"

namespace {

PageBytes MarkerPage()
{
    PageBytes page = {'B', 'b', 't', '0', 0x01};
    page.resize(2048, 0xFF);
    return page;
}

// Three blocks of data in a partition of five, and the top four blocks for the tables.
SchemeRow TableRow(uint32_t id, const char* name)
{
    return {
        .id = id,
        .name = name,
        .settings = PartitionSettings({{0, 4, 3}, {4092, 4095, 2}}),
        .blocks = {{0, 2}},
        .image =
            [](TestImage& image) {
                image.Fill({4095, 4095});
            },
        .bad_blocks = {{}, {1, 4095}, {2, 3, 2100, 4094}, {4092, 4094}},
        .beyond_budget = {4093, 4094, 4095},
        .streams = false,
        .grow =
            [](SchemeRow& row) {
                row = row.With({{"QMP Partition 1 End", 3999}, {"QMP Partition 1 Length", 3800}});
            }};
}

SchemeRow Imx27Row()
{
    SchemeRow row = TableRow(270, "Generic MPF IMX27 BBT");
    row.settings = PartitionSettings({{0, 4, 3}});
    row.streams = true;
    return row;
}

// The table area's other blocks are blank, and give way to a table that moves.
SchemeRow ImxEccRow()
{
    SchemeRow row = TableRow(173, "Generic MPF NFC_IMX_ECC & BBT");
    row.settings = PartitionSettings({{0, 4, 3}, {4092, 4095, 4}});
    row.image = [](TestImage& image) { image.Fill({4095, 4095}).Put(4095, 0, 0, MarkerPage()); };
    row.beyond_budget = {2050};
    row.streams = true;
    return row;
}

// The last partition is an ordinary one, which ends with the device.
SchemeRow WithoutGeneratedTable(SchemeRow row)
{
    row.variant = "bbt_enabled";
    row.settings["BBT Enabled"] = 1;
    row.filled = {{0, 2}, {4092, 4093}};
    row.streams = true;
    return row;
}

// With on-chip ECC the streaming FPGA falls back on its sequencer, so the job runs there too.
constexpr bool WITH_ON_CHIP_ECC = true;

SchemeRow MonahansRow(uint32_t id, const char* name, bool on_chip_ecc = false)
{
    return {.id = id,
            .name = name,
            .settings = {{"MON: Number of Reserved blocks", 3}, {"Spare area", 1}},
            .bad_blocks = {{}, {1}, {2, 3, 4095}, {3, 9, 4094}},
            .beyond_budget = {1, 2, 3, 4},
            .streams = on_chip_ecc};
}

// Boot blocks 0 and 1; FlashFX has 2 to 4092.
SchemeRow CompositeRow()
{
    SchemeRow row = MonahansRow(236, "Monahans_FX41_MIX", WITH_ON_CHIP_ECC);
    row.settings["MONFX41_MIX: Monahans blocks"] = 2;
    row.bad_blocks = {{}, {1}, {1, 3, 4095}, {3, 9, 4092}};
    row.beyond_budget = {2};
    return row;
}

const SchemeRow IMX35 = TableRow(220, "Generic MPF NFC BBT ECC");
const SchemeRow XILINX = TableRow(289, "Generic MPF NFC BBT ECC");

const SchemeRows ROWS = {
    IMX35,
    WithoutGeneratedTable(IMX35),
    TableRow(252, "Generic MPF NFC IMX25 BBT"),
    Imx27Row(),
    ImxEccRow(),
    XILINX,
    WithoutGeneratedTable(XILINX),
    MonahansRow(108, "Monahans BBM"),
    MonahansRow(201, "Monahans with AtmelECC"),
    MonahansRow(230, "Monahans with InternalECC", WITH_ON_CHIP_ECC),
    MonahansRow(233, "Monahans with InternalECC V2", WITH_ON_CHIP_ECC),
    MonahansRow(248, "Monahans with BCH ECC"),
    CompositeRow(),
};

} // namespace
