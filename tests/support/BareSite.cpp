/*
 * Puts parts in the chosen sockets and registers the firmware object with LM_Phapi for the
 * fixture's lifetime, then checks on destruction that its buffers came back. The free functions
 * turn firmware state into text that a test can compare.
 */
#include "tests/support/BareSite.h"

#include "module/frame/LM_Phapi.h"

#include <gtest/gtest.h>

BareSite::BareSite(const site::FpgaConfig& config, uint8_t filled, const site::NandConfig& part)
    : Site({.fpga = config})
{
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket) {
        // Bit n stands for socket n: 0b0101 fills sockets 0 and 2.
        if ((filled >> socket & 1) != 0)
            Insert(socket, part);
    }
    LM_Phapi::StartUp();
    LM_Phapi::LMRegisterAPI(&firmware);
}

BareSite::~BareSite()
{
    ExpectBuffersReturned(firmware);
    LM_Phapi::StartUp(); // it must not keep the firmware's address
}

void ExpectBuffersReturned(const site::Firmware& firmware)
{
    EXPECT_EQ(firmware.buffers.InUse(), 0u) << "firmware buffers were not freed";
    EXPECT_EQ(firmware.buffers.WrongReturns(), 0u) << "BufFree of what was not, or no longer, lent";
}

std::string EventLogOf(const site::Firmware& firmware)
{
    std::string log;
    for (const std::string& entry : firmware.event_log)
        log += entry.ends_with('\n') ? entry : entry + '\n';
    return log;
}

std::string SelectedRuns(site::Firmware& firmware, uint32_t blocks, SECTOR_KIND_E kind)
{
    const auto selected = [&](uint32_t block) {
        // The bound comes first, so looking one block ahead ends a run at the last block.
        return block < blocks && firmware.SectorEnableGet(kind, block) != 0;
    };
    std::string runs;
    for (uint32_t block = 0; block < blocks; ++block) {
        if (!selected(block))
            continue;
        const uint32_t first = block;
        // Leaves block at the run's end: with 0, 1 and 3 selected, the result is "0-1 3".
        while (selected(block + 1))
            ++block;
        runs += (runs.empty() ? "" : " ") + std::to_string(first);
        if (block > first)
            runs += "-" + std::to_string(block);
    }
    return runs;
}
