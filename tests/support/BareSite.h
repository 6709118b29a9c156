// For tests of a piece of the module: a firmware object on a bus, registered with a fresh
// LM_Phapi, and no algorithm above it.
#pragma once

#include "site/firmware/Site.h"

class BareSite : public site::Site {
public:
    // Fills the sockets of the mask with such parts, unpowered. Fails the test if a firmware
    // buffer is left at the end.
    explicit BareSite(const site::FpgaConfig& config = {}, uint8_t filled = ALL_SOCKETS,
                      const site::NandConfig& part = {});
    ~BareSite();
};

// No firmware buffer is in use, and none was given back wrongly.
void ExpectBuffersReturned(const site::Firmware& firmware);

// The event log as one text, an entry on each line.
std::string EventLogOf(const site::Firmware& firmware);

// Which of the first `blocks` blocks are selected, as in "0-89 100-479".
std::string SelectedRuns(site::Firmware& firmware, uint32_t blocks, SECTOR_KIND_E kind);
