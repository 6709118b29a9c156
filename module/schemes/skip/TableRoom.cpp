#include "module/schemes/skip/TableRoom.h"

bool CheckTableRoom(BadBlockMgr& scheme, uint32_t socket, uint32_t entries)
{
    const auto listed = static_cast<uint32_t>(scheme.BadBlocks(socket).size());
    if (listed <= entries)
        return true;
    scheme.FailOnce(socket, Text("Bad block table holds %d blocks, not the %d of Skt%d", entries,
                                 listed, SchemeKit::Shown(socket)));
    return false;
}

void RequireTableBlock(const BadBlockMgr& scheme, uint32_t block, SourceLine line)
{
    scheme.Require(block < scheme.DeviceBlocks() || !scheme.IsProgramJob(),
                   "'BB: max allowed' leaves no block for the bad block table", ALG_ERROR_SETUP,
                   line);
}
