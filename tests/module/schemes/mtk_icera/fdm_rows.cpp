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

const BadBlockPatterns FDM4_PARTS = {{}, {1, 20}, {3, 5, 16, 22}, {6, 272, 276}};
const BadBlockPatterns FDM5_PARTS = {{}, {1, 113}, {3, 116, 201, 205}, {200, 210, 301}};
const FileTransLayout FOTA = {.code = {{0, 3}, {3, 1}, {4, 2, 1, 4}, {6, 2, 2}}};

const SchemeRows ROWS = {
    Entry(FileTransLayout().Row(MTK, DEVICE), "", FDM4_PARTS, BlockRun(1, 9)),
    Entry(FOTA.Row(FDM45, DEVICE).With({{"Feature set", 0}, {"Version", 2}}), "", FDM4_PARTS,
          BlockRun(5, 3)),
    Entry(WctLayout().Row(WCT, DEVICE), "", FDM4_PARTS, BlockRun(1, 11)),
    Entry(WctLayout::Fdm5().Row(WCT, DEVICE), "fdm5", FDM5_PARTS, BlockRun(301, 4)),
    Entry(WctLayout::Fdm5()
              .Row(V306, DEVICE)
              .With({{"ECC Version", 2},
                     {"MTK Partition 4 Attribute", 0x50},
                     {"MTK Partition 5 Attribute", 0x80}}),
          "", FDM5_PARTS, BlockRun(110, 45)),
};

} // namespace
