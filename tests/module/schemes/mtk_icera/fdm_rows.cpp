// The four FDM schemes: each with its list-page layout or FDM 4.x, and with its later layout.
#include "tests/module/schemes/mtk_icera/FdmJobs.h"

namespace {

using namespace fdm;

const TestDevice DEVICE = TestDevice::FullSize();

SchemeRow Entry(SchemeRow row, std::string variant, BadBlockPatterns passing, BlockList failing)
{
    row.variant = std::move(variant);
    row.bad_blocks = std::move(passing);
    row.beyond_budget = std::move(failing);
    return row;
}

// Settings and image describe each other, so a row grows by taking another layout whole.
SchemeRow Growing(SchemeRow row, SchemeRow full)
{
    full.bad_blocks = row.bad_blocks;
    row.grow = [full](SchemeRow& grown) { grown = full; };
    return row;
}

const BadBlockPatterns FDM4_PARTS = {{}, {1, 20}, {3, 5, 16, 22}, {6, 272, 276}};
const BadBlockPatterns FDM5_PARTS = {{}, {1, 113}, {3, 116, 201, 205}, {200, 210, 301}};

const FileTransLayout FOTA = {.code = {{0, 3}, {3, 1}, {4, 2, 1, 4}, {6, 2, 2}}};
const Settings FOTA_SETTINGS = {{"Feature set", 0}, {"Version", 2}};
const Settings V306_SETTINGS = {
    {"ECC Version", 2}, {"MTK Partition 4 Attribute", 0x50}, {"MTK Partition 5 Attribute", 0x80}};

// The full layouts have 1200 blocks of code and 2400 of file system.
const FileTransLayout FULL = {.code = {{0, 3}, {3, 1}, {4, 1200, 1, 1210}, {1204, 2}},
                              .fs = {1280, 2560},
                              .positions = BlockRun(0, 2400)};

SchemeRow FullWct()
{
    const WctLayout layout = {.partitions = {{1, 3}, {4, 2}, {6, 1200, 1}},
                              .fs_start = 1206,
                              .fs_physical_start = FULL.fs.start,
                              .positions = FULL.positions};
    return layout.Row(WCT, DEVICE).With({{"FileSystem Physical number of Blocks", FULL.fs.size}});
}

SchemeRow FullV306()
{
    WctLayout layout = WctLayout::Fdm5();
    layout.partitions.resize(4);
    layout.partitions.insert(layout.partitions.end(), {{8, 1200}, {1208, 2}, {1210, 2402, 0x04}});
    layout.fs_start = 1210;
    layout.map_table = BlockRun(0, 1280);
    layout.regions = {mtk_image::Region::Over(1280, 2400, 100, 2)};
    layout.regions[0].mapping_table_size = 2 * 2400 + 16;
    return layout.Row(V306, DEVICE).With(V306_SETTINGS);
}

const SchemeRows ROWS = {
    Growing(Entry(FileTransLayout().Row(MTK, DEVICE), "", FDM4_PARTS, BlockRun(1, 9)),
            FULL.Row(MTK, DEVICE)),
    Growing(Entry(FOTA.Row(FDM45, DEVICE).With(FOTA_SETTINGS), "", FDM4_PARTS, BlockRun(5, 3)),
            FULL.Row(FDM45, DEVICE).With(FOTA_SETTINGS)),
    Growing(Entry(WctLayout().Row(WCT, DEVICE), "", FDM4_PARTS, BlockRun(1, 11)), FullWct()),
    Entry(WctLayout::Fdm5().Row(WCT, DEVICE), "fdm5", FDM5_PARTS, BlockRun(301, 4)),
    Growing(Entry(WctLayout::Fdm5().Row(V306, DEVICE).With(V306_SETTINGS), "", FDM5_PARTS,
                  BlockRun(110, 45)),
            FullV306()),
};

} // namespace
