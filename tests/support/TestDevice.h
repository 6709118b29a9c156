// A device definition of any geometry, and parts to match. The defaults are the compiled device
// with few blocks.
#pragma once

#include "module/include/DeviceRecords.h"
#include "site/nand/NandConfig.h"

#include <functional>

class KQAlgorithm;

struct DeviceTables;

struct OtpSector {
    uint32_t block = 0;
    uint32_t page = 0;
    uint32_t column = 0;
    uint32_t words = 0;
};

struct TestDevice {
    uint32_t blocks = 32;
    uint32_t pages_per_block = 64; // a streamed block must be a multiple of 512 bytes, and 8 KiB
    uint32_t main_bytes = 2048;
    uint32_t spare_bytes = 64;
    uint32_t bus_width = 8;
    uint32_t max_bad = 4;

    // Each counts its blocks from 0 and has a device ID of its own: DEVICE_ID + its number.
    uint32_t dies = 1;

    // They follow the blocks in the sector table and in the image. The parts commit an OTP page on
    // 10h and fetch it on 30h, which the definition sends as its exit commands.
    std::vector<OtpSector> otp;

    bool sector_groups = false; // in place of the sector table
    bool legacy_pins = true;    // the adapter of the compiled device; never with several dies

    // Flags beyond those that the above imply.
    uint32_t reserved2 = 0;
    uint32_t reserved3 = 0;
    uint32_t reserved4 = 0;

    // The last word on the tables.
    std::function<void(DeviceTables&)> adjust;

    static constexpr uint8_t MANUFACTURER_ID = 0x01;
    static constexpr uint8_t DEVICE_ID = 0xDC;

    // The device that the module is built for.
    static TestDevice FullSize() { return {.blocks = 4096, .max_bad = 80}; }

    uint32_t PageBytes() const { return main_bytes + spare_bytes; }
    uint32_t BlockBytes() const { return pages_per_block * PageBytes(); }
    site::NandConfig Part(site::NandFaults faults = {}) const;
};

// The arguments of StdNand::CreateObj. The algorithm object points into them.
struct DeviceTables {
    explicit DeviceTables(const TestDevice& device);

    KQAlgorithm* CreateAlgorithm();

    DEVPARMS parms;
    StdNandParamsPins params;
    std::vector<DEVPINS> pins;
    std::vector<DEVSECTORS> sectors;
    std::vector<DEVSECTORGROUPS> groups;
    NAND_OTP_Info otp;
    std::vector<NAND_OTP_Entry> otp_entries;
    std::vector<NandDieInfo> dies;
    uint32_t die_area_start = 0;
    uint32_t die_img_start = 0;
    uint32_t die_area_end = 0;
    uint32_t die_img_end = 0;
    uint32_t dev_area_size = 0;
    bool use_8bit_mark = false;
};
