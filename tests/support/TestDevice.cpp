/*
 * Derives two matching things from one TestDevice: the definition tables that the module is
 * created from, and the configuration of the simulated part. Both use the same geometry, IDs and
 * OTP commands, so a change to one side needs the same change on the other. The constructor of
 * DeviceTables runs the helpers in turn, and lets the test's adjust function edit the result.
 */
#include "tests/support/TestDevice.h"

#include "module/include/Adapters.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint8_t OTP_ENTER_COMMANDS[] = {0x29, 0x17, 0x04, 0x19};
constexpr uint32_t PLAIN_ADAPTER = 1;

// Several dies override the flag, so legacy_pins can stay at its default of true for them.
bool LegacyPins(const TestDevice& device)
{
    return device.legacy_pins && device.dies == 1;
}

bool LargePage(const TestDevice& device)
{
    return device.Part().geometry.LargePage();
}

DEVPARMS ParmsOf(const TestDevice& device)
{
    // The field holds the number of dies less one, moved up to the lowest bit of its mask: four
    // dies store 3. A single die sets neither the count nor SUBTRACT_STARTBLK.
    const uint32_t die_flags =
        device.dies == 1
            ? 0
            : (device.dies - 1) << std::countr_zero(RSV4_DIE_COUNT) | SUBTRACT_STARTBLK;
    return {
        .adapter_number = LegacyPins(device) ? ADAPTER_K917 : PLAIN_ADAPTER,
        .manufacturer_id = TestDevice::MANUFACTURER_ID,
        .device_id = TestDevice::DEVICE_ID,
        .data_width = static_cast<uint8_t>(device.bus_width),
        .device_size = device.blocks * device.BlockBytes(),
        .sector_count = device.blocks + static_cast<uint32_t>(device.otp.size()),
        .voltage_vcc = 330,
        .voltage_vpp = 800,
        .voltage_vih = 300,
        .erase_timeout = 30000,
        .program_timeout = 750,
        // Small pages have the mark where the bus width says: in spare byte 5, or spare word 0.
        .reserved1 = LargePage(device) ? RSV1_MARK_OFFSET_GIVEN : 0,
        .reserved2 = device.reserved2 | (LargePage(device) ? RSV2_LARGE_PAGE : 0),
        .reserved3 = device.reserved3,
        .reserved4 = device.reserved4 | die_flags,
    };
}

// Page sizes are converted from bytes to bus words: 2048 main bytes are 2048 words on an 8-bit bus
// and 1024 on a 16-bit one.
StdNandParamsPins ParamsOf(const TestDevice& device)
{
    const bool legacy = LegacyPins(device);
    return {
        .dev_blocks = device.blocks,
        .img_blocks = device.blocks,
        .pages_per_blk = device.pages_per_block,
        .blk_bad_max = device.max_bad,
        .main_words = device.main_bytes * 8 / device.bus_width,
        .spare_words = device.spare_bytes * 8 / device.bus_width,
        .ale_style = LargePage(device) ? 5u : 1u,
        .read_timeout = 30,
        .reset_timeout = 500,
        .pin_we = legacy ? PIN_ADX6 : PIN_WE,
        .pin_oe = legacy ? PIN_ADX7 : PIN_OE,
        .pin_ale = legacy ? PIN_ADX5 : PIN_ADX18,
        .pin_cle = legacy ? PIN_ADX4 : PIN_ADX17,
        .pin_ce = PIN_CE,
        .pin_se = PIN_ADX9,
    };
}

// Sectors count in bus words.
void AddSectors(DeviceTables& tables, const TestDevice& device)
{
    // Runs on through blocks and OTP sectors, so the ranges adjoin without gaps.
    uint32_t start = 0;
    // Adds `count` sectors of equal size, as one group or as an entry each. With groups the loop
    // just advances the start.
    const auto add = [&](uint32_t count, uint32_t words) {
        if (device.sector_groups)
            tables.groups.push_back({0, start, words, count});
        for (uint32_t sector = 0; sector < count; ++sector, start += words) {
            if (!device.sector_groups)
                tables.sectors.push_back({start, start + words - 1});
        }
    };

    // By default a block is 64 * 2112 = 135168 words: the first sector is 0 to 135167, and the
    // next starts at 135168.
    add(device.blocks, device.BlockBytes() * 8 / device.bus_width);
    for (const OtpSector& sector : device.otp)
        add(1, sector.words);
    add(0, 0); // ends the groups
}

void AddOtp(DeviceTables& tables, const TestDevice& device)
{
    // OTP sectors are numbered after the blocks, from 32 on for a device of 32 blocks.
    uint32_t index = device.blocks;
    for (const OtpSector& sector : device.otp)
        tables.otp_entries.push_back({index++, sector.block, sector.page, sector.column});
    // Filled in after the loop, because push_back may move the entries and leave an earlier
    // pointer dangling.
    tables.otp = {
        .otp_sector_count = static_cast<int>(device.otp.size()),
        .enter_cmd_len = sizeof OTP_ENTER_COMMANDS,
        .exit_flags = OTP_EXIT_AFTER_READ_ADDRESS | OTP_EXIT_AFTER_PROGRAM_DATA,
        .read_exit_cmd = 0x30,
        .prog_exit_cmd = 0x10,
        .entries = tables.otp_entries.data(),
    };
    // Must follow the assignment above, which replaces the whole structure, commands included.
    std::ranges::copy(OTP_ENTER_COMMANDS, tables.otp.enter_cmds);
}

void AddDies(DeviceTables& tables, const TestDevice& device)
{
    // The dies share the blocks equally: 32 blocks on two dies give 0 to 15 and 16 to 31.
    const uint32_t blocks = device.blocks / device.dies;
    for (uint32_t die = 0; die < device.dies; ++die) {
        // Die 0 is on the ordinary chip enable, die 1 on PIN_EXT1, and further dies on the
        // enumerators after it.
        const auto pin = die == 0 ? PIN_CE : static_cast<PIN_NAME_E>(PIN_EXT1 + die - 1);
        tables.dies.push_back(
            {TestDevice::DEVICE_ID + die, pin, die * blocks, (die + 1) * blocks - 1});
    }
}

} // namespace

site::NandConfig TestDevice::Part(site::NandFaults faults) const
{
    site::NandConfig part = {
        .geometry = {blocks, pages_per_block, main_bytes, spare_bytes, bus_width, dies},
        .id = {MANUFACTURER_ID, DEVICE_ID},
        .faults = std::move(faults),
    };
    // A single die leaves the list empty, and its ID is the one given above.
    for (uint32_t die = 0; dies > 1 && die < dies; ++die)
        part.die_device_ids.push_back(static_cast<uint8_t>(DEVICE_ID + die));
    if (!otp.empty())
        part.otp_enter_commands.assign(std::begin(OTP_ENTER_COMMANDS),
                                       std::end(OTP_ENTER_COMMANDS));
    return part;
}

DeviceTables::DeviceTables(const TestDevice& device)
    : parms(ParmsOf(device)), params(ParamsOf(device))
{
    AddSectors(*this, device);
    if (!device.otp.empty())
        AddOtp(*this, device);
    if (device.dies > 1)
        AddDies(*this, device);
    // Runs after the tables are filled, so it can override any entry. If it grows otp_entries, it
    // must also set otp.entries again.
    if (device.adjust)
        device.adjust(*this);
    // Counted last, as adjust may add pins.
    parms.pin_count = static_cast<uint16_t>(pins.size());
}
