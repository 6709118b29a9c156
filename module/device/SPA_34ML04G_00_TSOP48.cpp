// The device that this module is built for: a 4-Gbit NAND with an 8-bit bus in a 48-pin TSOP.
#include "module/frame/lm_alg.h"
#include "module/include/Adapters.h"
#include "module/stdnand/StdNand.h"

#include <array>

namespace {

constexpr uint32_t BLOCKS = 4096;
constexpr uint32_t PAGES_PER_BLOCK = 64;
constexpr uint32_t MAIN_BYTES = 2048;
constexpr uint32_t SPARE_BYTES = 64;
constexpr uint32_t BLOCK_BYTES = PAGES_PER_BLOCK * (MAIN_BYTES + SPARE_BYTES);
constexpr uint16_t PACKAGE_PINS = 48;

// How the adapter wires the control lines to the FPGA.
constexpr PIN_NAME_E LINE_CE = PIN_ADX0;
constexpr PIN_NAME_E LINE_CLE = PIN_ADX4;
constexpr PIN_NAME_E LINE_ALE = PIN_ADX5;
constexpr PIN_NAME_E LINE_WE = PIN_ADX6;
constexpr PIN_NAME_E LINE_RE = PIN_ADX7;
constexpr PIN_NAME_E LINE_SE = PIN_ADX9;

constexpr DEVPARMS COMPILED_PARMS = {
    .host_param1 = 1,
    .adapter_number = ADAPTER_K917,
    .host_param2 = 100,
    .manufacturer_id = 0x01,
    .device_id = 0xDC,
    .data_width = 8,
    .device_size = BLOCKS * BLOCK_BYTES,
    .sector_count = BLOCKS,
    .pin_count = PACKAGE_PINS,
    .voltage_vcc = 330,
    .voltage_vpp = 800,
    .voltage_vih = 300,
    .erase_timeout = 30000,
    .program_timeout = 750,
    .host_param4 = 3,
    .reserved1 = RSV1_MARK_OFFSET_GIVEN, // the mark is spare byte 0
    .reserved2 = RSV2_LARGE_PAGE,
};

// The record in force: a job's settings may change it.
DEVPARMS _parms;

constexpr auto _pins = [] {
    // Filled explicitly: GCC 12 loses the default initialisers of some elements that stay
    // untouched.
    std::array<DEVPINS, PACKAGE_PINS> pins{};
    pins.fill({PIN_NC, PIN_KIND_NC});
    const auto pin = [&](uint32_t number) -> DEVPINS& { return pins[number - 1]; };

    pin(7) = {PIN_RB, PIN_KIND_CONTROL};
    pin(8) = {LINE_RE, PIN_KIND_STROBE_DATA};
    pin(9) = {LINE_CE | PIN_FIRMWARE_FLAG, PIN_KIND_CONTROL};
    pin(12) = pin(37) = {PIN_VCC, PIN_KIND_SUPPLY};
    pin(13) = pin(36) = {PIN_VSS, PIN_KIND_GROUND};
    pin(16) = {LINE_CLE, PIN_KIND_CONTROL};
    pin(17) = {LINE_ALE, PIN_KIND_CONTROL};
    pin(18) = {LINE_WE, PIN_KIND_STROBE_DATA};
    pin(19) = {PIN_WP, PIN_KIND_CONTROL};
    for (uint32_t bit = 0; bit < 4; ++bit) {
        pin(29 + bit) = {PIN_IO0 + bit, PIN_KIND_STROBE_DATA};
        pin(41 + bit) = {PIN_IO4 + bit, PIN_KIND_STROBE_DATA};
    }
    return pins;
}();

constexpr auto _sects = [] {
    std::array<DEVSECTORS, BLOCKS> sectors{};
    for (uint32_t block = 0; block < BLOCKS; ++block)
        sectors[block] = {block * BLOCK_BYTES, (block + 1) * BLOCK_BYTES - 1};
    return sectors;
}();

constexpr StdNandParamsPins alg_params = {
    .dev_blocks = BLOCKS,
    .img_blocks = BLOCKS,
    .pages_per_blk = PAGES_PER_BLOCK,
    .blk_bad_max = 80,
    .main_words = MAIN_BYTES,
    .spare_words = SPARE_BYTES,
    .ale_style = 5,
    .read_timeout = 30,
    .reset_timeout = 500,
    .pin_we = LINE_WE,
    .pin_oe = LINE_RE,
    .pin_ale = LINE_ALE,
    .pin_cle = LINE_CLE,
    .pin_ce = PIN_CE,
    .pin_se = LINE_SE,
};

} // namespace

KQAlgorithm* AlgoCreate()
{
    _parms = COMPILED_PARMS;
    return StdNand::CreateObj(&_parms, _pins.data(), _sects.data(), &alg_params, 0, 0, 0, 0, 0,
                              false);
}
