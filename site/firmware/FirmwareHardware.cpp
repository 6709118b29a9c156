// The firmware's hand on the hardware: supplies, pins, time, register addresses and the stream.
#include "site/firmware/Firmware.h"

#include "platform/host/Processor.h"
#include "site/firmware/ImageStream.h"
#include "site/fpga/Fpga.h"

#include <algorithm>

namespace site {

void Firmware::VccSet(uint16_t level, int apply)
{
    Trace("VccSet", {level, apply});
    m_vcc = level;
    ApplySupplies(apply);
}

void Firmware::VppSet(uint16_t level, int apply)
{
    Trace("VppSet", {level, apply});
    ApplySupplies(apply);
}

void Firmware::VihSet(uint16_t level, int apply)
{
    Trace("VihSet", {level, apply});
    ApplySupplies(apply);
}

// The parts need nothing but VCC.
void Firmware::ApplySupplies(int apply)
{
    if (apply != 0)
        m_fpga.SetPower(m_vcc != 0);
}

void Firmware::CutPower()
{
    m_vcc = 0;
    m_fpga.SetWriteProtect(true);
    m_fpga.SetPower(false);
}

// The adapter takes the chip enables of further dies to the external pins.
void Firmware::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, int, int)
{
    Trace("PinSet", {pin, level});
    const bool low = level == PIN_LEVEL_LOW;
    if (pin == PIN_WP)
        m_fpga.SetWriteProtect(low);
    else if (pin == PIN_CE)
        m_fpga.SetChipEnable(0, low);
    else if (pin >= PIN_EXT1 && pin <= PIN_EXT4)
        m_fpga.SetChipEnable(1 + pin - PIN_EXT1, low);
}

int Firmware::PinExists(PIN_NAME_E pin)
{
    return std::ranges::count(m_pins, pin) != 0;
}

void Firmware::PinModeSet(PIN_NAME_E pin, PIN_KIND_E kind, PIN_LEVEL_E idle)
{
    Trace("PinModeSet", {pin, kind, idle});
}

void Firmware::PinGroupInit(int group)
{
    Trace("PinGroupInit", {group});
}

void Firmware::BusTimingSet(int timing)
{
    Trace("BusTimingSet", {timing});
}

void Firmware::ReadPhaseNotify(READ_PHASE_E phase)
{
    Trace("ReadPhaseNotify", {phase});
}

void Firmware::BBScanNotify(BB_SCAN_PHASE_E phase)
{
    Trace("BBScanNotify", {phase});
}

void Firmware::PowerStateNotify(int on)
{
    Trace("PowerStateNotify", {on});
}

void Firmware::DelayFine(uint32_t microseconds)
{
    Trace("DelayFine", {microseconds});
    platform::host::processor.nanoseconds += microseconds * uint64_t{1000};
}

void Firmware::DelayCoarse(uint32_t milliseconds)
{
    Trace("DelayCoarse", {milliseconds});
    platform::host::processor.nanoseconds += milliseconds * uint64_t{1'000'000};
}

platform::Address Firmware::SktBaseAddrGet()
{
    return reg::WINDOW;
}

platform::Address Firmware::GangSktBaseAddrGet()
{
    return reg::GANG_DATA;
}

platform::Address Firmware::GangSktCompareAddrGet()
{
    return reg::COMPARE;
}

platform::Address Firmware::GangSktMaskAddrGet()
{
    return reg::COMPARE_MASK;
}

platform::Address Firmware::SingleSktBaseAddrGet()
{
    return reg::SINGLE_DATA;
}

platform::Address Firmware::RegisterAddrGet(int id)
{
    return reg::ById(id);
}

int Firmware::MassStorageCtrl(MASS_STORAGE_CMD_E command, uint64_t* state, uint64_t* position,
                              uint64_t*)
{
    switch (command) {
    case MASS_STORAGE_GET:
        // A module that likes the position does not seek, and finds the first bytes loaded.
        SeekStream(m_stream_position);
        *state = faults.stream_not_ready ? 0 : MASS_STORAGE_READY;
        *position = m_stream_position;
        break;
    case MASS_STORAGE_SEEK:
        if (faults.seek_refused)
            return false;
        SeekStream(*position);
        break;
    case MASS_STORAGE_REPORT:
        m_stream_position = *position;
        break;
    }
    Trace("MassStorageCtrl", {command, static_cast<int64_t>(*position)});
    return true;
}

void Firmware::SeekStream(uint64_t position)
{
    m_stream_position = position;
    ImageStream stream(image, m_sectors, m_selections[SECTOR_PROGRAM], position);
    m_fpga.SeekStream(
        [this, stream](uint64_t at, std::span<uint8_t> bytes) mutable {
            stream(at, bytes);
            return at + bytes.size() <= faults.stream_fails_at;
        },
        position);
}

} // namespace site
