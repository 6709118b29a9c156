// The NAND's control lines. They reach a socket through the firmware's pin drivers, as address
// lines in the engine's control register, or as external pins with a level for each socket.
#include "module/nandapi/NANDAPI.h"

#include "module/frame/LM_Phapi.h"
#include "module/nandapi/Registers.h"

#include <algorithm>

using namespace nandapi;
using namespace platform;

namespace {

constexpr int NAND_PIN_GROUP = 16;

// A legacy x16 adapter is wired in one way only. Address lines 0 to 3 are the chip enables.
constexpr PIN_NAME_E LEGACY_CLE = PIN_ADX4;
constexpr PIN_NAME_E LEGACY_ALE = PIN_ADX5;
constexpr PIN_NAME_E LEGACY_WE = PIN_ADX6;
constexpr PIN_NAME_E LEGACY_OE = PIN_ADX7;

// Its set-up in the socket control register, which has a bit for each address line.
constexpr uint32_t LEGACY_LATCH_LINES = GetAdxRegValue(LEGACY_CLE) | GetAdxRegValue(LEGACY_ALE);
constexpr uint32_t LEGACY_STROBE_LINES = GetAdxRegValue(LEGACY_WE) | GetAdxRegValue(LEGACY_OE);
constexpr uint16_t AUX_LEGACY_OFF = 0x0003;

// The strobe switch mask.
constexpr uint32_t DEDICATED_OE = 0x1;
constexpr uint32_t DEDICATED_WE = 0x2;

// The strobe routing register.
constexpr uint16_t ROUTE_OE_FIELD = 0x0FFF;
constexpr uint16_t ROUTE_OE_TO_ADX27 = 0x0800;
constexpr uint16_t ROUTE_WE_FIELD = 0x03FF;
constexpr uint16_t ROUTE_WE_TO_ADX26 = 0x0100;

// What the pin multiplexer needs for the sequencer to drive an address line.
constexpr uint32_t PinMuxBits(PIN_NAME_E pin)
{
    switch (pin) {
    case PIN_ADX27:
        return 0x00400000;
    case PIN_ADX28:
        return 0x02000000;
    case PIN_ADX29:
        return 0x0C000000;
    case PIN_ADX30:
        return 0x20000000;
    default:
        return 0;
    }
}

// The external pin configuration register.
constexpr uint16_t EXT_PINS_PER_SOCKET = 0x4000;

struct ExternalPin {
    PIN_NAME_E pin;
    uint32_t shift;        // of its four levels in the external pin register
    uint16_t common_level; // its one level in the configuration register
};

constexpr ExternalPin EXTERNAL_PINS[] = {
    {PIN_EXT1, 0, 0x0008}, {PIN_EXT2, 4, 0x0010},    {PIN_EXT3, 8, 0x0020},  {PIN_EXT4, 12, 0x0040},
    {PIN_CE, 16, 0x0004},  {PIN_CE_ALT, 16, 0x0004}, {PIN_EXT5, 20, 0x8000},
};

} // namespace

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                               PIN_NAME_E cle)
{
    m_AdxSwitchMask = 0;
    m_StrobeSwitchMask = 0;
    Write32(m_SM_PIN_MUX_REG, 0);
    m_FlashAPI_p->PinGroupInit(NAND_PIN_GROUP);

    if (m_bLegacyX16) {
        InitLegacyPins(we, oe, ale, cle);
    } else {
        RouteReadStrobe(oe);
        RouteWriteStrobe(we);
        RouteLatchLines(ale, cle);
        m_FlashAPI_p->PinModeSet(ale, PIN_KIND_CONTROL, PIN_LEVEL_LOW);
        m_FlashAPI_p->PinModeSet(cle, PIN_KIND_CONTROL, PIN_LEVEL_LOW);
        m_FlashAPI_p->PinModeSet(ce, PIN_KIND_CONTROL, PIN_LEVEL_HIGH);
        m_FlashAPI_p->PinModeSet(we, PIN_KIND_STROBE_DATA, PIN_LEVEL_HIGH);
        m_FlashAPI_p->PinModeSet(oe, PIN_KIND_STROBE_DATA, PIN_LEVEL_HIGH);
    }

    Switch32(m_CTRL_REG, m_CleMask, false);
    Switch32(m_CTRL_REG, m_AleMask, false);
}

void NANDHardwareAPI::InitLegacyPins(PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle)
{
    LM_Phapi::Instance().SetNandLegacyMode(true);
    Switch32(m_DUT_CTRL_REG, ALL_SOCKETS, true);
    Switch32(m_DUT_CTRL_REG, LEGACY_LATCH_LINES, true);
    Switch32(m_DUT_CTRL_REG, LEGACY_STROBE_LINES, false);
    Modify16(m_AUX_CTRL_REG, AUX_LEGACY_OFF, 0);
    m_CleMask = GetAdxRegValue(LEGACY_CLE);
    m_AleMask = GetAdxRegValue(LEGACY_ALE);
    Modify16(m_MODE_REG, 0, MODE_LEGACY_PINS);
    m_AdxSwitchMask = LEGACY_LATCH_LINES | LEGACY_STROBE_LINES;

    if (we != LEGACY_WE || oe != LEGACY_OE || ale != LEGACY_ALE || cle != LEGACY_CLE)
        Raise(ALG_ERROR_ASSERT, FrozenLine(622));
}

void NANDHardwareAPI::RouteReadStrobe(PIN_NAME_E oe)
{
    if (oe == PIN_OE || oe == PIN_OE2) {
        m_StrobeSwitchMask |= DEDICATED_OE;
    } else if (oe == PIN_ADX27) {
        Modify16(m_PIN_ROUTE_REG, ROUTE_OE_FIELD, ROUTE_OE_TO_ADX27);
        RouteToSequencer(oe);
    } else {
        Raise(ALG_ERROR_NOT_SUPPORTED, FrozenLine(647), "unsupported setting for OE pin");
    }
}

void NANDHardwareAPI::RouteWriteStrobe(PIN_NAME_E we)
{
    if (we == PIN_WE || we == PIN_WE2) {
        m_StrobeSwitchMask |= DEDICATED_WE;
    } else if (we == PIN_ADX26) {
        Modify16(m_PIN_ROUTE_REG, ROUTE_WE_FIELD, ROUTE_WE_TO_ADX26);
        RouteToSequencer(we);
    } else {
        Raise(ALG_ERROR_NOT_SUPPORTED, FrozenLine(667), "unsupported setting for WE pin");
    }
}

// The processor can latch with any address line, the sequencer only with a few.
void NANDHardwareAPI::RouteLatchLines(PIN_NAME_E ale, PIN_NAME_E cle)
{
    m_AleMask = GetAdxRegValue(ale);
    if (m_bSpeedUp ? ale != PIN_ADX18 && ale != PIN_ADX28 && ale != PIN_ADX30 : m_AleMask == 0)
        return Raise(ALG_ERROR_NOT_SUPPORTED, FrozenLine(m_bSpeedUp ? 709 : 677),
                     "unsupported setting for ALE pin");

    m_CleMask = GetAdxRegValue(cle);
    if (m_bSpeedUp ? cle != PIN_ADX17 && cle != PIN_ADX29 : m_CleMask == 0)
        return Raise(ALG_ERROR_NOT_SUPPORTED, FrozenLine(m_bSpeedUp ? 727 : 683),
                     "unsupported setting for CLE pin");

    if (m_bSpeedUp) {
        RouteToSequencer(ale);
        RouteToSequencer(cle);
    }
}

void NANDHardwareAPI::RouteToSequencer(PIN_NAME_E pin)
{
    m_AdxSwitchMask |= GetAdxRegValue(pin);
    if (const uint32_t bits = PinMuxBits(pin))
        Switch32(m_SM_PIN_MUX_REG, bits, true);
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level)
{
    if (!m_bLegacyX16 || pin != PIN_CE)
        m_FlashAPI_p->PinSet(pin, level, 0, 0);
    else if (level == PIN_LEVEL_LOW)
        Switch32(m_CTRL_REG, ActiveDUTMaskGet() & ALL_SOCKETS, false);
    else if (level == PIN_LEVEL_HIGH)
        Switch32(m_CTRL_REG, ALL_SOCKETS, true);
    else
        Raise(ALG_ERROR_SETUP, FrozenLine(481));
}

void NANDHardwareAPI::AssertExtPinsSupported(SourceLine line) const
{
    if (!IsDUTSpecificCESupported())
        ExcErrorMsg(ALG_ERROR_ASSERT, line, SOURCE,
                    "assert failed: IsDUTSpecificCESupported()==true");
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t socketMask)
{
    AssertExtPinsSupported(FrozenLine(395));
    const ExternalPin* external = std::ranges::find(EXTERNAL_PINS, pin, &ExternalPin::pin);
    if (external == std::end(EXTERNAL_PINS))
        return Raise(ALG_ERROR_ARG_RANGE, FrozenLine(406));
    if (level != PIN_LEVEL_LOW && level != PIN_LEVEL_HIGH)
        return Raise(ALG_ERROR_ARG_RANGE, FrozenLine(421));

    const uint32_t sockets = socketMask & ALL_SOCKETS;
    Switch32(m_EXT_PIN_REG, sockets << external->shift, level == PIN_LEVEL_HIGH);
}

void NANDHardwareAPI::ExtPinEnable(bool on)
{
    AssertExtPinsSupported(FrozenLine(433));
    if (on) {
        // Every socket starts from the level that the pin has now, so that no line glitches.
        const uint16_t common = Read16(m_EXT_PIN_CFG_REG);
        uint32_t levels = 0;
        for (const ExternalPin& external : EXTERNAL_PINS) {
            if ((common & external.common_level) != 0)
                levels |= uint32_t{ALL_SOCKETS} << external.shift;
        }
        Write32(m_EXT_PIN_REG, levels);
    }
    Modify16(m_EXT_PIN_CFG_REG, EXT_PINS_PER_SOCKET, on ? EXT_PINS_PER_SOCKET : 0);
}

void NANDHardwareAPI::SetDataPins(uint16_t value, bool drive)
{
    if (!m_bLegacyX16)
        return;

    // With WE held high as a plain line, the access reaches the data lines but no part latches it.
    constexpr uint32_t WE_LINE = GetAdxRegValue(LEGACY_WE);
    Switch32(m_CTRL_REG, WE_LINE, true);
    Switch32(m_DUT_CTRL_REG, WE_LINE, true);
    if (drive)
        GangWrite(value);
    else
        GangRead();
    Switch32(m_DUT_CTRL_REG, WE_LINE, false);
}
