// The records that describe a device, and the window in which the firmware hands over the image.
#pragma once

#include "module/include/Pins.h"

#include <cstddef>
#include <cstdint>

struct DEVPARMS {
    uint32_t host_param1 = 0;
    uint32_t adapter_number = 0;
    uint8_t host_param2 = 0;
    uint8_t host_param3 = 0;
    uint16_t manufacturer_id = 0;
    uint16_t device_id = 0;   // of the selected die
    uint8_t data_width = 0;   // 8 or 16
    uint32_t device_size = 0; // bytes, with the spare areas
    uint32_t sector_count = 0;
    uint16_t pin_count = 0;
    uint16_t voltage_vcc = 0;
    uint16_t voltage_vpp = 0;
    uint16_t voltage_vih = 0;
    uint16_t voltage_ref = 0;
    uint32_t erase_timeout = 0;   // status polls
    uint32_t program_timeout = 0; // status polls
    uint32_t host_param4 = 0;
    uint32_t reserved1 = 0; // RSV1_: where the bad-block mark lies
    uint32_t reserved2 = 0; // RSV2_: bus protocol
    uint32_t reserved3 = 0; // RSV3_: resets and timing
    uint32_t reserved4 = 0; // RSV4_: geometry and modes
    uint16_t voltage_vcc_high = 0;
    uint16_t voltage_vpp_high = 0;
    uint16_t voltage_vih_high = 0;
    uint16_t voltage_vcc_low = 0;
    uint16_t voltage_vpp_low = 0;
    uint16_t voltage_vih_low = 0;
    uint16_t voltage_vcc_prog = 0;
    uint16_t voltage_vpp_prog = 0;
    uint16_t voltage_vih_prog = 0;
};

constexpr uint32_t RSV1_MARK_OFFSET_GIVEN = 0x8000; // otherwise the bus width's default holds
constexpr uint32_t RSV1_MARK_OFFSET = 0x7FFF;

constexpr uint32_t RSV2_LARGE_PAGE = 0x1;    // reads are 00h, address, 30h
constexpr uint32_t RSV2_IRQ_OFF_DATA = 0x10; // also means large pages, with a second 30h
constexpr uint32_t RSV2_IRQ_OFF_ADDR = 0x100;
constexpr uint32_t RSV2_STATUS_EACH_PAGE = 0x1000;
constexpr uint32_t RSV2_CE_PULSE_AFTER_CMD = 0x10000;
constexpr uint32_t RSV2_CE_PULSE_SAFETY_ID = 0x20000;
constexpr uint32_t RSV2_READY_BIT_NUM = 0x700000; // field: the status bit that means ready
constexpr uint32_t RSV2_READY_BIT_SEL = 0x800000; // that field counts
constexpr uint32_t RSV2_ID_LOW_BYTE = 0x1000000;

constexpr uint32_t RSV3_RESET_BEFORE_PROGRAM = 0x1;
constexpr uint32_t RSV3_RESET_IN_ID_LOOP = 0x2;
constexpr uint32_t RSV3_RESET_BEFORE_READ = 0x4;
constexpr uint32_t RSV3_RESET_AFTER_ERASE_PASS = 0x8; // instead of after each block
constexpr uint32_t RSV3_RESET_AFTER_VERIFY_BLOCK = 0x10;
constexpr uint32_t RSV3_FF_BEFORE_DUT_CHANGE = 0x20;
constexpr uint32_t RSV3_RESET_BEFORE_BBMARK_READ = 0x40;
constexpr uint32_t RSV3_BUSY_POLL_DELAY = 0xF00; // field n: 50 * 2^n - 50 microseconds

constexpr uint32_t RSV4_BBM_STYLE_ERASE = 0x1;
constexpr uint32_t RSV4_REISSUE_CMD = 0x2;
constexpr uint32_t RSV4_FORCE_STD_MODE = 0x4; // never use the sequencer
constexpr uint32_t RSV4_BBMARK_PAGE_LAST = 0x10;
constexpr uint32_t RSV4_BBMARK_PAGE_LAST2 = 0x20;
constexpr uint32_t RSV4_BBMARK_PAGE_FIRST = 0x40;
constexpr uint32_t RSV4_BBMARK_ZERO_ONLY = 0x80;
constexpr uint32_t RSV4_DIE_COUNT = 0xF00;     // field: the number of dies less one
constexpr uint32_t SUBTRACT_STARTBLK = 0x1000; // each die counts its blocks from 0
constexpr uint32_t RSV4_BBMARK_PAGE_SECOND = 0x2000;
constexpr uint32_t RSV4_IRQ_OFF_READ_DATA = 0x40000000;
constexpr uint32_t RSV4_VIH_FIRST = 0x80000000;

// The value of one of the fields above.
constexpr uint32_t FlagField(uint32_t flags, uint32_t field)
{
    return (flags & field) / (field & -field);
}

// One for each package pin, from pin 1.
struct DEVPINS {
    uint32_t pin_name = PIN_NC; // a PIN_NAME_E, perhaps with PIN_FIRMWARE_FLAG
    PIN_KIND_E pin_kind = PIN_KIND_NC;
};

constexpr uint32_t PIN_FIRMWARE_FLAG = 0x10000;

// One for each block.
struct DEVSECTORS {
    uint32_t first_byte = 0;
    uint32_t last_byte = 0;
};

// Stands in for DEVSECTORS on devices beyond 4 GiB. A count or size of 0 ends the list.
struct DEVSECTORGROUPS {
    uint32_t start_hi = 0;
    uint32_t start_lo = 0;
    uint32_t sector_size = 0;
    uint32_t sector_count = 0;
};

// Only the firmware looks inside.
struct DEVPARMS_64;

// The obsolete parameter set, without pins.
struct StdNandParams {
    uint32_t dev_blocks = 0;
    uint32_t img_blocks = 0;
    uint32_t pages_per_blk = 0;
    uint32_t blk_bad_max = 0;
    uint32_t main_words = 0;
    uint32_t spare_words = 0;
    uint32_t ale_style = 0;
    uint32_t read_timeout = 0;
    uint32_t reset_timeout = 0;
};

struct StdNandParamsPins {
    uint32_t dev_blocks = 0;
    uint32_t img_blocks = 0;
    uint32_t pages_per_blk = 0;
    uint32_t blk_bad_max = 0;
    uint32_t main_words = 0; // bus words
    uint32_t spare_words = 0;
    uint32_t ale_style = 0;     // address cycles: 0 three; 1, 2, 4 four; 3, 5, 6, 7 five
    uint32_t read_timeout = 0;  // busy polls
    uint32_t reset_timeout = 0; // busy polls
    PIN_NAME_E pin_we = PIN_NC;
    PIN_NAME_E pin_oe = PIN_NC;
    PIN_NAME_E pin_ale = PIN_NC;
    PIN_NAME_E pin_cle = PIN_NC;
    PIN_NAME_E pin_ce = PIN_NC;
    PIN_NAME_E pin_se = PIN_NC;
    const char* bb_scheme_sf_name = nullptr; // null: "Bad block handling type"
    uint32_t start_block = 0;                // added to the sector queries of the CPU-driven paths
    uint8_t unused1 = 0;
    uint8_t wait_states = 0; // of the sequencer
    uint8_t unused2[2] = {};
};

struct NAND_OTP_Entry {
    uint32_t sector = 0; // in the sector table
    uint32_t block = 0;
    uint32_t page = 0;
    uint32_t column = 0;
};

struct NAND_OTP_Info {
    int otp_sector_count = 0;
    uint8_t enter_cmd_len = 0;
    uint8_t enter_cmds[14] = {};
    uint8_t exit_flags = 0;
    uint8_t read_exit_cmd = 0;
    uint8_t prog_exit_cmd = 0;
    const NAND_OTP_Entry* entries = nullptr;
};

constexpr uint8_t OTP_EXIT_AFTER_READ_ADDRESS = 0x1;
constexpr uint8_t OTP_EXIT_AFTER_PROGRAM_DATA = 0x2;

struct NandDieInfo {
    uint32_t device_id = 0;
    PIN_NAME_E pin_ce = PIN_NC;
    uint32_t first_block = 0;
    uint32_t last_block = 0; // inclusive
};

constexpr uint32_t PAGING_MODE_TW_STREAM = 4;
constexpr uint64_t STREAM_OFFSET_NONE = ~uint64_t{0}; // the stream position is the image offset

// One window of the image.
struct ImagePageInfo {
    uint8_t* beg_data_p = nullptr;
    uint8_t* end_data_p = nullptr; // the last valid byte
    uint32_t beg_offset = 0;       // image offset of beg_data_p, low word
    uint32_t beg_block = 0;
    uint32_t num_blocks = 0;
    uint8_t aux_flag1 = 0;
    uint8_t aux_flag2 = 0;
    uint16_t aux_count1 = 0;
    uint16_t aux_count2 = 0;
    uint8_t aux_flag3 = 0;
    uint32_t beg_offset_hi = 0;
    uint32_t paging_mode = 0;
    uint64_t stream_offset = STREAM_OFFSET_NONE;
};

// The firmware reads and fills these four records itself.
static_assert(sizeof(DEVPARMS) == 84 && offsetof(DEVPARMS, adapter_number) == 0x04 &&
              offsetof(DEVPARMS, manufacturer_id) == 0x0A &&
              offsetof(DEVPARMS, data_width) == 0x0E && offsetof(DEVPARMS, device_size) == 0x10 &&
              offsetof(DEVPARMS, pin_count) == 0x18 && offsetof(DEVPARMS, voltage_ref) == 0x20 &&
              offsetof(DEVPARMS, erase_timeout) == 0x24 && offsetof(DEVPARMS, reserved1) == 0x30 &&
              offsetof(DEVPARMS, voltage_vcc_high) == 0x40 &&
              offsetof(DEVPARMS, voltage_vih_prog) == 0x50);
static_assert(sizeof(DEVPINS) == 8 && offsetof(DEVPINS, pin_kind) == 4);
static_assert(sizeof(DEVSECTORS) == 8 && offsetof(DEVSECTORS, last_byte) == 4);
static_assert(sizeof(void*) != 4 ||
              (sizeof(ImagePageInfo) == 48 && offsetof(ImagePageInfo, beg_offset) == 0x08 &&
               offsetof(ImagePageInfo, num_blocks) == 0x10 &&
               offsetof(ImagePageInfo, aux_count1) == 0x16 &&
               offsetof(ImagePageInfo, aux_flag3) == 0x1A &&
               offsetof(ImagePageInfo, beg_offset_hi) == 0x1C &&
               offsetof(ImagePageInfo, paging_mode) == 0x20 &&
               offsetof(ImagePageInfo, stream_offset) == 0x28));
