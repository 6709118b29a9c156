// The checks and messages about a reserved block area.
#include "module/schemes/ffs/ReservedArea.h"

void CheckAreas(const SchemeKit& scheme, uint32_t img_blocks, uint32_t uba_start,
                uint32_t rba_start, uint32_t rba_blocks)
{
    scheme.Require(img_blocks <= scheme.DeviceBlocks(), IMAGE_EXCEEDS_DEVICE);
    scheme.Require(uba_start < scheme.DeviceBlocks(), UBA_EXCEEDS_DEVICE);
    scheme.Require(uint64_t{rba_start} + rba_blocks <= scheme.DeviceBlocks(), RBA_EXCEEDS_DEVICE);
    scheme.Require(uba_start < rba_start, UBA_STARTS_IN_RBA);
}

Text ReserveTooSmallLine(uint32_t bad_blocks, uint32_t socket)
{
    return Text(RESERVE_TOO_SMALL_LINE, bad_blocks, socket + 1);
}

Text MapTooSmallLine(uint32_t bad_blocks, uint32_t socket)
{
    return Text(MAP_TOO_SMALL_LINE, bad_blocks, socket + 1);
}
